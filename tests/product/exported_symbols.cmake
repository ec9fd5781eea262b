# The shared library exports its interface and nothing else: kp functions
# (free functions and members of kpPath and kpDir), KPathConstants, and the
# two version data symbols. The path-string routines keep C names, and the
# SONAME carries the major version.
#
# Run as: cmake -DLIBRARY=<libbxkpath.so> -P exported_symbols.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT LIBRARY OR NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "LIBRARY not given or missing: '${LIBRARY}'")
endif()
find_program(NM nm REQUIRED)
find_program(READELF readelf REQUIRED)

function(run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One list element per defined dynamic symbol: "<type letter> <name>".
function(defined_symbols out)
  run_tool(text ${NM} -D --defined-only ${ARGN} "${LIBRARY}")
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
      list(APPEND symbols "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

defined_symbols(demangled -C)
list(LENGTH demangled total)
if(total EQUAL 0)
  message(FATAL_ERROR "no defined dynamic symbols in ${LIBRARY}")
endif()

set(stray "")
set(kp_functions 0)
foreach(entry IN LISTS demangled)
  string(SUBSTRING "${entry}" 0 1 type)
  string(SUBSTRING "${entry}" 2 -1 name)
  if(type STREQUAL "A")
    continue()  # version node names of a version script
  endif()
  if(name MATCHES "^kp")
    if(type MATCHES "^[TtWwi]$")
      math(EXPR kp_functions "${kp_functions} + 1")
      continue()
    endif()
  elseif(name MATCHES "^KPathConstants::")
    continue()
  elseif(name MATCHES "^libbxkpath_(version|build_date)$" AND type MATCHES "^[BbDdRrGgSsVv]$")
    continue()
  endif()
  list(APPEND stray "  ${type} ${name}")
endforeach()
if(stray)
  list(JOIN stray "\n" stray_text)
  message(FATAL_ERROR "symbols exported beyond the interface:\n${stray_text}")
endif()

# Members of the handle classes are exported (constructors, copy, release).
foreach(required "kpPath::kpPath(PathMgr*)" "kpPath::~kpPath()" "kpDir::kpDir(PathAllDirItemInfo*)"
        "kpDir::~kpDir()" "KPathConstants::U16_OOPSENTINEL")
  list(FIND demangled "T ${required}" at_text)
  list(FIND demangled "R ${required}" at_rodata)
  list(FIND demangled "D ${required}" at_data)
  if(at_text EQUAL -1 AND at_rodata EQUAL -1 AND at_data EQUAL -1)
    message(FATAL_ERROR "'${required}' is not exported")
  endif()
endforeach()
foreach(data libbxkpath_version libbxkpath_build_date)
  set(found "${demangled}")
  list(FILTER found INCLUDE REGEX "^. ${data}$")
  if(NOT found)
    message(FATAL_ERROR "data symbol ${data} is not exported")
  endif()
endforeach()

# The path-string routines have C names: they appear unmangled.
defined_symbols(raw)
foreach(plain kpNormalizeDirName kpSeparatePathName kpGetClassNameFromFullName)
  list(FIND raw "T ${plain}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${plain} is not exported as a plain (unmangled) function")
  endif()
endforeach()

run_tool(dynamic ${READELF} -d "${LIBRARY}")
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libbxkpath\\.so\\.1\\]")
  string(REGEX MATCH "\\(SONAME\\)[^\n]*" soname "${dynamic}")
  message(FATAL_ERROR "SONAME is not libbxkpath.so.1: '${soname}'")
endif()

message(STATUS "${total} exported symbols, ${kp_functions} kp functions, SONAME libbxkpath.so.1")
