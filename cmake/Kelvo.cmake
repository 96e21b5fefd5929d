# Build helpers shared by every subsystem.
#
# Each core subsystem src/<name>/ becomes a static library kelvocore_<name> made of
# the *.cpp files directly in that folder; its windows in src/<name>/ui/ become
# kelvogui_<name>. kelvocore and kelvogui are interface libraries over all of them,
# so a test links only the subsystems it needs.

include(GoogleTest)

set(KELVO_CORE_MODULES "" CACHE INTERNAL "")
set(KELVO_GUI_MODULES "" CACHE INTERNAL "")

function(_kelvo_module target dir)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_DEPS} ${M_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS} ${M_LIBS})
  endif()
endfunction()

# kelvo_core_module(NAME [DEPS kelvocore_x ...] [LIBS Qt6::Network ...])
function(kelvo_core_module name)
  _kelvo_module(kelvocore_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${ARGN})
  set(KELVO_CORE_MODULES ${KELVO_CORE_MODULES} kelvocore_${name} CACHE INTERNAL "")
endfunction()

# kelvo_gui_module(NAME [DEPS ...] [LIBS ...]) — the ui/ folder of subsystem NAME
function(kelvo_gui_module name)
  _kelvo_module(kelvogui_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}/ui ${ARGN})
  set(KELVO_GUI_MODULES ${KELVO_GUI_MODULES} kelvogui_${name} CACHE INTERNAL "")
endfunction()

# kelvo_add_test(NAME LABEL unit|gui|e2e SOURCES ... [LIBS ...] [QTEST])
# GoogleTest by default (each TEST a CTest test); QTEST for Qt Test window tests.
# Tests get KELVO_SIM, KELVO_CLI and KELVO_SOURCE_DIR as compile definitions.
function(kelvo_add_test name)
  cmake_parse_arguments(T "QTEST" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KELVO_SIM="$<TARGET_FILE:kelvostat-sim>"
    KELVO_CLI="$<TARGET_FILE:kelvostat-cli>"
    KELVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} kelvostat-sim kelvostat-cli)
  set(env "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=Europe/Moscow")
  if(T_QTEST)
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock kelvotest_main)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  endif()
endfunction()
