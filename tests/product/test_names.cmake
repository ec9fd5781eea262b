# The names ctest lists for the test cases stay readable: a parameterised
# case is named by its parameter's name, never by a dump of its value, so
# that make test prints no line of hundreds of characters.
#
# Run as: cmake -DBINARY_DIR=<build> -P test_names.cmake
cmake_minimum_required(VERSION 3.25)

# The longest test name accepted; the longest today are about 100.
set(max_name_length 160)

if(NOT BINARY_DIR)
  message(FATAL_ERROR "BINARY_DIR not given")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N --test-dir "${BINARY_DIR}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${rc})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(named 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *Test +#[0-9]+: (.*)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  math(EXPR named "${named} + 1")
  if(name MATCHES "GetParam\\(\\) =|TypeParam =|-byte object")
    message(SEND_ERROR "a test named by its parameter's value: ${name}")
  endif()
  string(LENGTH "${name}" length)
  if(length GREATER max_name_length)
    message(SEND_ERROR "a test name of ${length} characters: ${name}")
  endif()
endforeach()
if(named EQUAL 0)
  message(FATAL_ERROR "ctest -N listed no test")
endif()
