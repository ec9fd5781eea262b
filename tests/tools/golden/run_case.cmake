# Runs one kpath transcript case and compares it with its golden file.
#
#   cmake -DKPATH=<kpath> -DTREE=<demo tree> -DCASE=<x.case> -DWORK=<scratch dir>
#         -P run_case.cmake
#
# A case file holds one step per line ('#' starts a comment line):
#   kpath ARGS...      run kpath (arguments split as a POSIX shell would)
#   cd DIR             run the following steps in DIR (relative to the tree)
#   env NAME=VALUE     set an environment variable for the following runs
#   copytree           use a fresh copy of the tree under WORK from here on
#   touch FILE | mkdir DIR | remove PATH     change the tree
#   show FILE          print a file (a cache file's date is masked)
# <TREE> and <WORK> stand for the tree and the scratch directory, in steps
# and in the transcript. The transcript is compared with x.golden next to
# the case; with BXKPATH_UPDATE_GOLDEN=1 in the environment it is written
# there instead.
cmake_minimum_required(VERSION 3.25)

foreach(var KPATH TREE CASE WORK)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

get_filename_component(tree "${TREE}" REALPATH)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(work "${WORK}" REALPATH)
string(REGEX REPLACE "\\.case$" ".golden" golden "${CASE}")

unset(ENV{KPATH})
set(cwd "${tree}")
set(transcript "")

function(mask text out)
  string(REPLACE "${tree}" "<TREE>" text "${text}")
  string(REPLACE "${work}" "<WORK>" text "${text}")
  string(REGEX REPLACE "date=\"[^\"]*\"" "date=\"<DATE>\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expand text out)
  string(REPLACE "<TREE>" "${tree}" text "${text}")
  string(REPLACE "<WORK>" "${work}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS "${CASE}" lines)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  expand("${line}" step)
  if(step MATCHES "^kpath( (.*))?$")
    separate_arguments(args UNIX_COMMAND "${CMAKE_MATCH_2}")
    execute_process(COMMAND "${KPATH}" ${args}
      WORKING_DIRECTORY "${cwd}"
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    string(APPEND transcript "$ ${line}\n")
    mask("${out}" out)
    mask("${err}" err)
    string(APPEND transcript "${out}")
    if(NOT err STREQUAL "")
      string(REGEX REPLACE "\n$" "" err "${err}")
      string(REPLACE "\n" "\nstderr: " err "${err}")
      string(APPEND transcript "stderr: ${err}\n")
    endif()
    if(NOT rc EQUAL 0)
      string(APPEND transcript "[exit ${rc}]\n")
    endif()
  elseif(step MATCHES "^cd (.+)$")
    if(IS_ABSOLUTE "${CMAKE_MATCH_1}")
      set(cwd "${CMAKE_MATCH_1}")
    else()
      set(cwd "${tree}/${CMAKE_MATCH_1}")
    endif()
  elseif(step MATCHES "^env ([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  elseif(step STREQUAL "copytree")
    file(COPY "${tree}/" DESTINATION "${work}/tree")
    string(REPLACE "${tree}" "${work}/tree" cwd "${cwd}")
    set(tree "${work}/tree")
  elseif(step MATCHES "^touch (.+)$")
    file(TOUCH "${CMAKE_MATCH_1}")
  elseif(step MATCHES "^mkdir (.+)$")
    file(MAKE_DIRECTORY "${CMAKE_MATCH_1}")
  elseif(step MATCHES "^remove (.+)$")
    file(REMOVE_RECURSE "${CMAKE_MATCH_1}")
  elseif(step MATCHES "^show (.+)$")
    file(READ "${CMAKE_MATCH_1}" content)
    mask("${content}" content)
    string(APPEND transcript "--- ${line}\n${content}---\n")
  else()
    message(FATAL_ERROR "${CASE}: cannot read the step '${line}'")
  endif()
endforeach()

if("$ENV{BXKPATH_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE "${golden}" "${transcript}")
  message(STATUS "wrote ${golden}")
  return()
endif()
if(NOT EXISTS "${golden}")
  file(WRITE "${work}/actual.txt" "${transcript}")
  message(FATAL_ERROR "no golden file ${golden}; the transcript is in ${work}/actual.txt")
endif()
file(READ "${golden}" expected)
if(NOT expected STREQUAL transcript)
  file(WRITE "${work}/actual.txt" "${transcript}")
  execute_process(COMMAND diff -u "${golden}" "${work}/actual.txt" OUTPUT_VARIABLE diff)
  message(FATAL_ERROR "the transcript differs from ${golden}:\n${diff}")
endif()
