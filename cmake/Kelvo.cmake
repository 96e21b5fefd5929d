# Build helpers shared by every layer.
#
# base/ and each core subsystem src/<name>/ become static libraries kelvocore_<name>;
# widgets/ and the windows in src/<name>/ui/ become kelvogui_<name>; the main window
# is kelvogui_app. Each folder lists its sources in its own CMakeLists.txt and links
# only the layers below it; a test links only what it needs.

include(GoogleTest)

set(KELVO_CORE_MODULES "" CACHE INTERNAL "")

# kelvo_library(TARGET SOURCES file... [DEPS lib...] [LIBS lib...])
# A static library of the listed files (relative to the calling folder).
function(kelvo_library target)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT M_SOURCES)
    message(FATAL_ERROR "kelvo_library(${target}) needs SOURCES")
  endif()
  add_library(${target} STATIC ${M_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${M_DEPS} ${M_LIBS})
endfunction()

# kelvo_core_module(NAME SOURCES ... [DEPS ...] [LIBS ...]): kelvocore_NAME, no widgets.
function(kelvo_core_module name)
  kelvo_library(kelvocore_${name} ${ARGN})
  set(KELVO_CORE_MODULES ${KELVO_CORE_MODULES} kelvocore_${name} CACHE INTERNAL "")
endfunction()

# kelvo_gui_module(NAME SOURCES ... [DEPS ...] [LIBS ...]): kelvogui_NAME, windows.
function(kelvo_gui_module name)
  kelvo_library(kelvogui_${name} ${ARGN})
endfunction()

# kelvo_add_test(NAME LABEL unit|gui|e2e SOURCES ... [LIBS ...] [QTEST])
# GoogleTest by default (each TEST a CTest test); QTEST for Qt Test window tests.
# Tests link kelvotest_support (simulator launcher, CLI runner, settings guard,
# image builder); GoogleTest ones also kelvotest_main.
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
    target_link_libraries(${name} PRIVATE ${T_LIBS} kelvotest_support Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} kelvotest_support GTest::gtest GTest::gmock kelvotest_main)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  endif()
endfunction()
