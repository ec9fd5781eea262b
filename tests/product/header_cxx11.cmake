# The public header compiles on its own, warning-free and pedantic, as
# C++11 and as C++17.
#
# Run as: cmake -DSOURCE_DIR=<source> -DBINARY_DIR=<build> -DCXX=<compiler>
#         -P header_cxx11.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR BINARY_DIR CXX)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

set(work "${BINARY_DIR}/product-checks/header_cxx11")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
# Only the one header; the body touches the inline members of the handles
# so that they are compiled too.
file(WRITE "${work}/header_only.cpp" [=[
#include "bxkpath.h"

static bool isNullPath(const kpPath& path) { return path == 0 && path.get() == 0; }
static bool isEmptyDir(const kpDir& dir) { return dir.get() == 0; }

int main() {
  kpPath path;
  kpDir dir;
  kpEnvironmentFcns fcns = {0, 0, 0};
  kpTimeStamp_tag stamp = {-1, 0};
  (void)fcns;
  (void)stamp;
  return isNullPath(path) && isEmptyDir(dir) ? 0 : 1;
}
]=])

foreach(standard c++11 c++17)
  execute_process(
    COMMAND "${CXX}" -std=${standard} -Wall -Wextra -Werror -pedantic -fsyntax-only
            "-I${SOURCE_DIR}/include" "${work}/header_only.cpp"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bxkpath.h does not compile cleanly as ${standard}:\n${out}${err}")
  endif()
  message(STATUS "bxkpath.h compiles cleanly as ${standard}")
endforeach()
