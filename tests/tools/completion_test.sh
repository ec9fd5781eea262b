#!/usr/bin/env bash
# Drives kpath's bash completion in bash: the function registered for kpath
# is called with COMP_WORDS split as bash splits them (':' and '=' are words
# of their own) and its COMPREPLY compared with what is due. Then the
# commands and options that kpath's own help lists are checked against what
# the completion offers and what the manual page describes, and kpath help
# and -V against --help and --version.
#
#   completion_test.sh KPATH_PROGRAM COMPLETION_SCRIPT MANUAL_PAGE
set -uo pipefail
program=$(realpath "$1")
script=$(realpath "$2")
manual=$(realpath "$3")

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
check "cache class complete help ls lsp path serve shadows watch which" ""
check "which" wh
check "cache class complete" c
check "watch which" help w
check "" help which ""
check "check write" cache ""
# Options: the global ones and the command's own.
check "--all --cache --case-sensitive --cwd --ext --from --help --ignore-case --json --long --path --quiet --root --version" which --
check "--methods" ls --m
check "--ignore-case --interval" watch --i
check "--interval" watch --int
check "--files" watch --f
check "--cache --case-sensitive" --ca
# Names on the path, with the path options already on the line.
check "alpha area" which --path lib : base a
check "alpha area beta geo.Point geo.distance" --path = lib : base class ""
check "geo.Point geo.distance" which --path base geo.
check "area" which --path base --cwd home ar
export KPATH=base
check "geo.Point" class geo.P
unset KPATH
check "" which --path lib zzz
check "alpha area" which --path lib area a
check "" class --path lib area ""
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

# Every command and option of kpath's help: offered by the completion and
# described in the manual page (where roff writes each '-' as '\-').
help=$("$program" --help)
commands=$(sed -n '/^Commands:/,/^$/{/^  [a-z]/p}' <<<"$help" | awk '{print $1}' | sort -u)
globals=$(sed -n '/^Global options:/,/^$/{/^  -/p}' <<<"$help" | grep -o -- '--[a-z-]*' | sort -u)
check "$(LC_ALL=C sort <<<"$commands" | paste -sd' ' -)" ""
for cmd in $commands; do
  # kpath help COMMAND is COMMAND --help.
  if [ "$("$program" help "$cmd")" != "$("$program" "$cmd" --help)" ]; then
    echo "FAIL: kpath help $cmd differs from kpath $cmd --help"
    failures=$((failures + 1))
  fi
  # The command's own options are those of its usage lines.
  own=$("$program" help "$cmd" | sed '/^$/q' | grep -o -- '--[a-z-]*' | sort -u)
  expected=$(printf '%s\n' "$globals" "$own" | sed '/^$/d' | LC_ALL=C sort -u | paste -sd' ' -)
  check "$expected" "$cmd" --
  if ! grep -q "^\.B kpath $cmd\b" "$manual"; then
    echo "FAIL: the manual page has no synopsis of kpath $cmd"
    failures=$((failures + 1))
  fi
  for option in $own; do
    if ! grep -qF -- "${option//-/\\-}" "$manual"; then
      echo "FAIL: the manual page does not describe $option of kpath $cmd"
      failures=$((failures + 1))
    fi
  done
done
for option in $globals; do
  if ! grep -qF -- "${option//-/\\-}" "$manual"; then
    echo "FAIL: the manual page does not describe $option"
    failures=$((failures + 1))
  fi
done
# The other conventions: help of an unknown command is a usage error, -V
# is --version.
"$program" help frob >/dev/null 2>&1
status=$?
if [ $status -ne 2 ]; then
  echo "FAIL: kpath help frob exits $status, expected 2"
  failures=$((failures + 1))
fi
version=$("$program" -V)
if [[ $version != "kpath (libbxkpath "* || $version != "$("$program" --version)" ]]; then
  echo "FAIL: kpath -V gives '$version'"
  failures=$((failures + 1))
fi
# groff (Debian: groff-base) checks the roff itself where it is installed.
if ! command -v groff >/dev/null; then
  echo "note: groff is not installed; the manual page's roff is not checked"
elif [ -n "$(groff -man -Tutf8 -ww -z "$manual" 2>&1)" ]; then
  echo "FAIL: groff warns about the manual page:"
  groff -man -Tutf8 -ww -z "$manual"
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "every completion case passed"
