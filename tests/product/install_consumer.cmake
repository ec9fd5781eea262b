# Installs the build into a fresh prefix and builds a program against it,
# once through the CMake package (find_package) and once through
# pkg-config with a plain compiler call; both programs must run.
#
# Run as: cmake -DSOURCE_DIR=<source> -DBINARY_DIR=<build> -DLIBRARY=<libbxkpath.so>
#         -DCXX=<compiler> -P install_consumer.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR BINARY_DIR LIBRARY CXX)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

set(work "${BINARY_DIR}/product-checks/install_consumer")
set(prefix "${work}/prefix")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The version the build stamps into the library.
file(STRINGS "${SOURCE_DIR}/CMakeLists.txt" project_line REGEX "^project\\(bxkpath VERSION")
string(REGEX MATCH "VERSION ([0-9.]+)" _ "${project_line}")
set(version "${CMAKE_MATCH_1}")
if(NOT version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "cannot read the project version (got '${version}')")
endif()

run("installing" "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${prefix}")

file(GLOB_RECURSE installed_libs "${prefix}/libbxkpath.so.1")
file(GLOB_RECURSE pc_files "${prefix}/bxkpath.pc")
file(GLOB_RECURSE config_files "${prefix}/bxkpathConfig.cmake")
foreach(kind installed_libs pc_files config_files)
  list(LENGTH ${kind} n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one installed file for ${kind}, found: '${${kind}}'")
  endif()
endforeach()
get_filename_component(libdir "${installed_libs}" DIRECTORY)
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
if(NOT EXISTS "${prefix}/include/bxkpath.h" OR NOT EXISTS "${prefix}/include/bxkpath/types.h")
  message(FATAL_ERROR "headers are not installed under ${prefix}/include")
endif()

# A library built with the sanitizers needs a consumer built with them.
set(sanitize "")
execute_process(COMMAND nm -D --undefined-only "${LIBRARY}" OUTPUT_VARIABLE undefined)
if(undefined MATCHES "__asan_")
  list(APPEND sanitize -fsanitize=address)
endif()
if(undefined MATCHES "__ubsan_")
  list(APPEND sanitize -fsanitize=undefined)
endif()
list(JOIN sanitize " " sanitize_flags)

function(check_consumer_output exe)
  run("running ${exe}" "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}" "${exe}")
  set(expected "version ${version}\n")
  string(FIND "${run_output}" "${expected}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${exe} printed an unexpected version:\n${run_output}")
  endif()
  if(NOT run_output MATCHES "\nbuilt [A-Z][a-z]+ [0-9][0-9], [0-9][0-9][0-9][0-9]\n")
    message(FATAL_ERROR "${exe} printed an unexpected build date:\n${run_output}")
  endif()
  if(NOT run_output MATCHES "absolute /usr/lib 1\nabsolute lib 0\n")
    message(FATAL_ERROR "${exe} printed unexpected answers:\n${run_output}")
  endif()
endfunction()

# 1. The CMake package.
set(generator "")
find_program(NINJA ninja)
if(NINJA)
  set(generator -G Ninja)
endif()
run("configuring the consumer" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/product/consumer"
    -B "${work}/cmake-build" ${generator} "-DCMAKE_CXX_COMPILER=${CXX}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_FLAGS=${sanitize_flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=${sanitize_flags}")
run("building the consumer" "${CMAKE_COMMAND}" --build "${work}/cmake-build")
# It must have linked the installed library, not the build tree's.
file(READ "${work}/cmake-build/CMakeCache.txt" cache)
if(NOT cache MATCHES "bxkpath_DIR:PATH=${prefix}/")
  string(REGEX MATCH "bxkpath_DIR:PATH=[^\n]*" found "${cache}")
  message(FATAL_ERROR "find_package found the package outside the prefix: ${found}")
endif()
check_consumer_output("${work}/cmake-build/bxkpath_consumer")

# 2. pkg-config and a direct compiler call.
find_program(PKG_CONFIG pkg-config REQUIRED)
run("pkg-config" "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}" "PKG_CONFIG_LIBDIR=${pc_dir}"
    "${PKG_CONFIG}" --cflags --libs bxkpath)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
foreach(flag IN LISTS pc_flags)
  if(flag MATCHES "^-[IL](.*)$" AND NOT CMAKE_MATCH_1 MATCHES "^${prefix}(/|$)")
    message(FATAL_ERROR "pkg-config points outside the install prefix ${prefix}: ${flag}")
  endif()
endforeach()
run("compiling with pkg-config flags" "${CXX}" -std=c++17 ${sanitize}
    "${SOURCE_DIR}/tests/product/consumer/main.cpp" ${pc_flags} -o "${work}/pkg-config-consumer")
check_consumer_output("${work}/pkg-config-consumer")

message(STATUS "installed into ${prefix}; both consumers built and ran")
