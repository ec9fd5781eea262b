#!/usr/bin/env bash
# Installs a build into a fresh prefix and builds examples/embed against it
# twice, with find_package(bxkpath) and with pkg-config, then runs both and
# compares what they print with examples/embed/expected-output.txt.
#   scripts/embed-example.sh [BUILD_DIR]
#
# Neither run sets LD_LIBRARY_PATH: the CMake build finds the installed
# libraries through the RUNPATH CMake writes for imported libraries, the
# pkg-config build through -Wl,-rpath with pkg-config's libdir.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/bxkpath-embed.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
example="$root/examples/embed"
tree="$root/examples/demo-tree"
flags=(-Wall -Wextra -Werror)

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# 1. The CMake package.
cmake -S "$example" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="${flags[*]}" > "$work/configure.log"
cmake --build "$work/cmake" > "$work/build.log"

# 2. pkg-config and a plain compiler call.
pcdir=$(dirname "$(find "$prefix" -name bxkpath.pc | head -n 1)")
pc() { PKG_CONFIG_PATH="$pcdir" PKG_CONFIG_LIBDIR="$pcdir" pkg-config "$@"; }
libdir=$(pc --variable=libdir bxkpath)
mkdir -p "$work/pkg-config"
# shellcheck disable=SC2046  # pkg-config's flags are meant to split
c++ -std=c++17 "${flags[@]}" "$example/main.cpp" $(pc --cflags --libs bxkpath) -lbxkpath_posix \
  -Wl,-rpath,"$libdir" -o "$work/pkg-config/embed_host"

status=0
for exe in "$work/cmake/embed_host" "$work/pkg-config/embed_host"; do
  run="$work/run-$(basename "$(dirname "$exe")")"
  mkdir -p "$run"
  # The libraries must come from the prefix, found without the loader's path.
  if ! env -u LD_LIBRARY_PATH ldd "$exe" | grep -q "libbxkpath.so.1 => $prefix/"; then
    echo "embed-example: $exe does not load libbxkpath from $prefix:" >&2
    env -u LD_LIBRARY_PATH ldd "$exe" >&2
    status=1
  fi
  if ! env -u LD_LIBRARY_PATH "$exe" "$tree" "$run" > "$run/output" 2>&1; then
    echo "embed-example: $exe failed:" >&2
    cat "$run/output" >&2
    status=1
    continue
  fi
  real_tree=$(cd "$tree" && pwd -P)
  real_run=$(cd "$run" && pwd -P)
  sed "s|$real_run|WORK|g; s|$real_tree|TREE|g" "$run/output" > "$run/output.shown"
  if ! diff -u "$example/expected-output.txt" "$run/output.shown" >&2; then
    echo "embed-example: $exe printed other answers (above)" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "embed-example: built with find_package and pkg-config; both ran as expected"
exit $status
