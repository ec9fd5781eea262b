# The interface documentation builds as `make docs` builds it: every public
# entry point documented, no Doxygen warning. Skipped (see tests/CMakeLists.txt)
# where doxygen is not installed; `make docs` installs it.
#
# Run as: cmake -DSOURCE_DIR=<source> -DBINARY_DIR=<build> -P docs.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR BINARY_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

find_program(DOXYGEN doxygen)
if(NOT DOXYGEN)
  message("doxygen is not installed: the documentation is not checked")
  return()
endif()

set(work "${BINARY_DIR}/product-checks/docs")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(READ "${SOURCE_DIR}/docs/Doxyfile" config)
file(WRITE "${work}/Doxyfile" "${config}\nOUTPUT_DIRECTORY = ${work}\n")
execute_process(
  COMMAND "${DOXYGEN}" "${work}/Doxyfile"
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${work}/html/index.html")
  message(FATAL_ERROR "the documentation does not build cleanly (make docs):\n${out}${err}")
endif()
message(STATUS "the documentation builds without a warning")
