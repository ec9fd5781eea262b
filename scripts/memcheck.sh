#!/usr/bin/env bash
# Runs the POSIX host and kpath integration tests under valgrind memcheck,
# following the kpath processes they start: any memory error or definite
# leak fails the run.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
export BXKPATH_SOURCE_DIR="$root" BXKPATH_BINARY_DIR="$root/$build"
# The differential sweeps of kpath which run the same code paths hundreds
# of times over (minutes each under valgrind); their small cases stay in.
skip='KpathWhichDirs.TheDemoTree*:KpathWhichDirs.ABigDirectory*'
skip+=':KpathWhichDirs.AMixedTreeAnswersAsFromEveryDirectory:KpathWhichDirs.ADeepNest*'
# The generative test of the which shortcut starts thousands of kpath
# processes; under valgrind it runs on one of its trees instead.
skip+=':KpathWhichShortcut.*'
# unshare's own mount call upsets valgrind: the root-cycle test's unshare
# runs untraced, with what it starts.
memcheck() {
  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --trace-children=yes --trace-children-skip='*/python3*,*/sh,*/bash,*/env,*/unshare' -q "$@"
}
memcheck "$root/$build/tests/bxkpath_tools_tests" --gtest_filter="-$skip"
BXKPATH_WHICH_TREES=1 memcheck "$root/$build/tests/bxkpath_tools_tests" \
  --gtest_filter='KpathWhichShortcut.*'
