# The C++ wrapper compiles on its own as C++17, warning-free and pedantic,
# with every member template instantiated by a small use of each class.
#
# Run as: cmake -DSOURCE_DIR=<source> -DBINARY_DIR=<build> -DCXX=<compiler>
#         -P header_hpp.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR BINARY_DIR CXX)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

set(work "${BINARY_DIR}/product-checks/header_hpp")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/wrapper_only.cpp" [=[
#include "bxkpath.hpp"

#include <list>
#include <string>

int main() {
  bxkpath::MessageScope scope(bxkpath::MessageScope::Mode::Forward);
  auto made = bxkpath::Path::create(bxkpath::PathOptions("p").withCaseRule(bxkpath::CaseRule::Exact));
  if (!made) return scope.errors().empty() ? 1 : 0;
  bxkpath::Path path = std::move(made).value();
  std::list<std::string> dirs = {"/a", "/b"};
  bxkpath::Status status = path.addDirs(dirs, bxkpath::Where::Beginning);
  status = path.addDirs("/c:/d");
  bxkpath::Listener listener = path.listen([](bxkpath::Event, const bxkpath::Dir&) {});
  for (const bxkpath::Hit& hit : path.findAll("f")) (void)hit;
  std::optional<std::string> cls = path.classFile("C");
  bxkpath::CacheStats stats = bxkpath::Path::toolboxCacheStats();
  return status.ok() && cls && stats.inCacheMode ? 0 : 1;
}
]=])

execute_process(
  COMMAND "${CXX}" -std=c++17 -Wall -Wextra -Werror -pedantic -Wshadow -Wconversion -fsyntax-only
          "-I${SOURCE_DIR}/include" "${work}/wrapper_only.cpp"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bxkpath.hpp does not compile cleanly as c++17:\n${out}${err}")
endif()
message(STATUS "bxkpath.hpp compiles cleanly as c++17")
