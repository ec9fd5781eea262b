#!/usr/bin/env bash
# A short tour of kpath on examples/demo-tree.
#   scripts/demo.sh BUILD_DIR
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
kpath="$build/tools/kpath/kpath"
case $kpath in /*) ;; *) kpath="$root/$kpath" ;; esac
if [ ! -x "$kpath" ]; then
  echo "demo: $kpath is not built; run: make build" >&2
  exit 1
fi

tree="$root/examples/demo-tree"
work=$(mktemp -d "${TMPDIR:-/tmp}/kpath-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Every command runs in the project directory app/, with this path:
export KPATH="$tree/lib:$tree/base:$tree/toolbox/sig:$tree/toolbox/stats"
cd "$tree/app"

if [ -t 1 ]; then bold=$'\033[1m' plain=$'\033[0m'; else bold= plain=; fi
shorten() { sed "s|$work|\$WORK|g; s|$tree|demo-tree|g"; }

# step EXPLANATION ARGS...: one kpath command with a line saying what it shows
# (an empty explanation continues the previous step).
step() {
  [ -n "$1" ] && printf '\n%s# %s%s\n' "$bold" "$1" "$plain"
  shift
  printf '$ kpath %s\n' "$*" | shorten
  "$kpath" "$@" 2>&1 | shorten || true
}

echo "kpath tour on examples/demo-tree (current directory: app/)"
echo "KPATH=lib:base:toolbox/sig:toolbox/stats"

step "The path, in order: the current directory first, then KPATH." \
  path
step "What code in app/ gets for 'area': lib/ comes before base/." \
  which area
step "Every candidate, one file per line: the winner first, then what it shadows." \
  which -a area
step "The same with the winner/shadowed and kind columns." \
  which -al area
step "Several names at once; the exit status is 1 if any is not found." \
  which area mean nosuch
step "Code in app/ sees its private helper before the public one..." \
  which -a helper
step "...which code in lib/ does not." \
  which helper --from ../lib
step "A package function, by its qualified name." \
  which geo.distance
step "Every name defined in more than one place on the path." \
  shadows
step "Class-definition files: an @-directory class, a single-file class, a package class." \
  class Shape
step "" class Circle
step "" class geo.Point
step "The methods of every @class directory." \
  ls --methods
step "Write a toolbox cache for demo-tree/toolbox (notes which files are classes)." \
  cache write "$work/toolbox.cache" --root ..
step "Check it: loads, answers from the cache, and matches the disk." \
  cache check "$work/toolbox.cache" --root ..
step "Resolve through the cache: the toolbox is not listed, the answers stay the same." \
  --cache "$work/toolbox.cache" --root .. which -a mean
step "Scripts get JSON." \
  which --json -a helper

# One exchange with kpath serve: a JSON-RPC request on a line of stdin, the
# response on a line of stdout.
request='{"jsonrpc":"2.0","id":1,"method":"which","params":{"name":"area","all":true}}'
printf '\n%s# %s%s\n' "$bold" "Editors keep kpath serve running: one request per line, one response per line." "$plain"
printf "\$ echo '%s' | kpath serve\n" "$request"
echo "$request" | "$kpath" serve 2>&1 | shorten || true
