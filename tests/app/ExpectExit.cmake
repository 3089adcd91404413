# Runs a program and passes only when it exits with EXIT_CODE and its standard error is one line
# that contains MESSAGE (plain text, not a pattern): an end-to-end check that a run fails in the
# documented way, not merely that it fails.
#   cmake -DEXIT_CODE=N -DMESSAGE=TEXT -P ExpectExit.cmake PROGRAM ARGS...

# The program and its arguments: the words after the script's path, which follows -P.
set(command "")
set(first 0)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(first GREATER 0 AND i GREATER_EQUAL first)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR first "${i} + 2")
  endif()
endforeach()
if(NOT command OR NOT DEFINED EXIT_CODE OR NOT DEFINED MESSAGE)
  message(FATAL_ERROR "usage: cmake -DEXIT_CODE=N -DMESSAGE=TEXT -P ExpectExit.cmake PROGRAM ARGS...")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL "${EXIT_CODE}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT_CODE}")
endif()
string(FIND "${err}" "${MESSAGE}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "stderr does not say: ${MESSAGE}")
endif()
string(REGEX MATCHALL "\n" newlines "${err}")
list(LENGTH newlines lines)
if(NOT lines EQUAL 1 OR NOT err MATCHES "\n$")
  message(FATAL_ERROR "stderr is not one line")
endif()
