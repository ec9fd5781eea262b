#!/usr/bin/env bash
# Drives kpath's bash completion in bash: the function registered for kpath
# is called with COMP_WORDS split as bash splits them (':' and '=' are words
# of their own) and its COMPREPLY compared with what is due.
#
#   completion_test.sh KPATH_PROGRAM COMPLETION_SCRIPT
set -uo pipefail
program=$(realpath "$1")
script=$(realpath "$2")

work=$(mktemp -d "${TMPDIR:-/tmp}/kpath-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p lib base/+geo/@Point home
touch lib/area.k lib/alpha.p lib/notes.txt base/area.k base/beta.k base/+geo/distance.k \
  base/+geo/@Point/Point.k tb.cache
unset KPATH

# shellcheck source=/dev/null
source "$script" || { echo "FAIL: cannot source $script"; exit 1; }
failures=0

registered=$(complete -p kpath)
if [ "$registered" != "complete -F _kpath kpath" ]; then
  echo "FAIL: complete -p kpath gives '$registered'"
  failures=$((failures + 1))
fi

# check EXPECTED WORD...: completes the last WORD; EXPECTED holds the
# replies sorted and separated by spaces.
check() {
  local expected=$1
  shift
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kpath
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd' ' -)
  if [ "$got" != "$expected" ]; then
    echo "FAIL: kpath $* -> '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

# Commands, subcommands and help topics.
check "cache class help ls path serve shadows watch which" ""
check "which" wh
check "cache class" c
check "watch which" help w
check "check write" cache ""
# Options: the global ones and the command's own.
check "--all --cache --cwd --ext --from --help --json --path --root --version" which --
check "--methods" ls --m
check "--interval" watch --i
# Names on the path, with the path options already on the line.
check "alpha area" which --path lib : base a
check "alpha area beta geo.Point geo.distance" --path = lib : base class ""
check "geo.Point geo.distance" which --path base geo.
check "area" which --path base --cwd home ar
export KPATH=base
check "geo.Point" class geo.P
unset KPATH
check "" which --path lib zzz
check "" which --path lib area ""
# Directories and files where an option or operand takes one.
check "base" which --path lib : b
check "base home lib" which --path lib :
check "lib" --path = li
check "base" --cwd b
check "home" ls h
check "lib/alpha.p lib/area.k lib/notes.txt" cache write lib/
check "tb.cache" --cache t
check "" --ext ""
check "" watch --interval ""

if [ $failures -ne 0 ]; then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "every completion case passed"
