# Writes a manual page from a program's own --help and --version, so the page
# never drifts from the program.
#   cmake -DPROGRAM=path -DNAME=kelvostat-cli -DSUMMARY="..." -DSEEALSO="a b"
#         -DOUT=file.1 -P ManPage.cmake
foreach(v PROGRAM NAME SUMMARY OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ManPage.cmake: ${v} is not set")
  endif()
endforeach()

set(ENV{LANG} C.UTF-8)
set(ENV{LC_ALL} C.UTF-8)
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)  # sanitizer builds: only the text matters here
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc TIMEOUT 30)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE rc TIMEOUT 30)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --version failed (${rc})")
endif()
string(STRIP "${version}" version)

# roff: a backslash is written "\e"; a line that starts with "." or "'" would
# be a request, so it gets a zero-width "\&" in front.
function(roff_text in outvar)
  string(REPLACE "\\" "\\e" t "${in}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" t "${t}")
  set(${outvar} "${t}" PARENT_SCOPE)
endfunction()

# The first lines that start with the usage word or the program's name (and
# the indented lines that continue them) are the synopsis; the rest is the description, kept as the program
# lays it out.
# (Lines are taken one by one: a CMake list would split or join them at
# semicolons and square brackets.)
set(synopsis "")
set(body "")
set(in_usage TRUE)
set(rest "${help}")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n" nl)
  if(nl EQUAL -1)
    set(line "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${nl} line)
    math(EXPR nl "${nl} + 1")
    string(SUBSTRING "${rest}" ${nl} -1 rest)
  endif()
  if(in_usage AND (line MATCHES "^(Использование|Usage): *(.*)$"))
    string(APPEND synopsis "${CMAKE_MATCH_2}\n")
  elseif(in_usage AND line MATCHES "^${NAME} ")
    string(APPEND synopsis "${line}\n")
  elseif(in_usage AND NOT synopsis STREQUAL "" AND line MATCHES "^ +(.*)$")
    string(APPEND synopsis "    ${CMAKE_MATCH_1}\n")
  else()
    set(in_usage FALSE)
    string(APPEND body "${line}\n")
  endif()
endwhile()
string(REGEX REPLACE "^\n+" "" body "${body}")
roff_text("${synopsis}" synopsis)
roff_text("${body}" body)
roff_text("${SUMMARY}" summary)

set(page ".TH ${NAME} 1 \"\" \"${version}\" \"KelvoStat\"\n")
string(REPLACE "-" "\\-" roffname "${NAME}")
string(APPEND page ".SH NAME\n${roffname} \\- ${summary}\n")
if(NOT synopsis STREQUAL "")
  string(APPEND page ".SH SYNOPSIS\n.nf\n${synopsis}.fi\n")
endif()
string(APPEND page ".SH DESCRIPTION\n.nf\n${body}.fi\n")
string(APPEND page ".SH VERSION\n${version}\n")
if(DEFINED SEEALSO AND NOT SEEALSO STREQUAL "")
  separate_arguments(others UNIX_COMMAND "${SEEALSO}")
  set(refs "")
  foreach(o IN LISTS others)
    string(REPLACE "-" "\\-" o "${o}")
    list(APPEND refs ".BR ${o} (1)")
  endforeach()
  list(JOIN refs ",\n" refs)
  string(APPEND page ".SH SEE ALSO\n${refs}\n")
endif()

# Written beside and renamed, so a failed run leaves no half page.
file(WRITE "${OUT}.tmp" "${page}")
file(RENAME "${OUT}.tmp" "${OUT}")
