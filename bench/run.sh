#!/usr/bin/env bash
# Builds the benchmarks in Release, generates their trees under a temporary
# directory, runs every scenario and prints the results table.
#
#   bench/run.sh              full sizes, medians over repetitions, targets checked
#   bench/run.sh --smoke      tiny sizes, every benchmark once, no targets (CI)
#   bench/run.sh --record     also write the table, the machine, the commit and
#                             the plots into docs/performance.md and docs/*.png;
#                             refused unless the work tree is clean
#
# Options: --build DIR (default build-bench), --repetitions N (default 7),
# --keep-tree (leave the generated trees in place). BXKPATH_BENCH_CPU=N pins
# every program to that CPU with taskset. The outputs of the last run stay in
# DIR/bench-results: one JSON file per program, scale/S1.json ... S9.json of
# the scale scenarios, the peer's JSON, table.md, machine.md, lookup.dat,
# lookup.png, build.dat and build.png.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
smoke=0
record=0
keep=0
repetitions=7
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1 ;;
    --record) record=1 ;;
    --keep-tree) keep=1 ;;
    --build) build=$2; shift ;;
    --repetitions) repetitions=$2; shift ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

command -v python3 >/dev/null || { echo "run.sh: python3 is needed (Debian: python3)" >&2; exit 1; }

# A recorded table must name the commit it measured, so the tree must hold
# exactly that commit: no changed, staged or untracked file.
if [ $record -eq 1 ]; then
  if [ $smoke -eq 1 ]; then
    echo "run.sh: --record needs a full run, not --smoke" >&2
    exit 2
  fi
  dirty=$(git status --porcelain 2>/dev/null) || { echo "run.sh: --record needs a git checkout" >&2; exit 2; }
  if [ -n "$dirty" ]; then
    echo "run.sh: refusing to record from a work tree with uncommitted changes:" >&2
    echo "$dirty" | sed 's/^/  /' >&2
    echo "run.sh: commit or stash them, then run bench/run.sh --record again" >&2
    exit 2
  fi
fi
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ "$commit" != unknown ] && [ -n "$(git status --porcelain 2>/dev/null)" ]; then
  commit="$commit + uncommitted changes"
fi

if [ $smoke -eq 1 ]; then
  export BXKPATH_BENCH_SMOKE=1
  export BXKPATH_BENCH_LENGTHS=${BXKPATH_BENCH_LENGTHS:-10,20}
  export BXKPATH_BENCH_FILES=${BXKPATH_BENCH_FILES:-5}
  export BXKPATH_BENCH_DISK_DIRS=${BXKPATH_BENCH_DISK_DIRS:-10}
  export BXKPATH_BENCH_CACHE_DIRS=${BXKPATH_BENCH_CACHE_DIRS:-20}
  export BXKPATH_BENCH_CACHE_FILES=${BXKPATH_BENCH_CACHE_FILES:-5}
  gbflags=()
  peerflags=(--repetitions 1 --min-time 0 --smoke)
  scaleflags=(--smoke)
else
  export BXKPATH_BENCH_SMOKE=0
  export BXKPATH_BENCH_LENGTHS=${BXKPATH_BENCH_LENGTHS:-10,100,1000,10000}
  export BXKPATH_BENCH_FILES=${BXKPATH_BENCH_FILES:-100}
  export BXKPATH_BENCH_DISK_DIRS=${BXKPATH_BENCH_DISK_DIRS:-1000}
  export BXKPATH_BENCH_CACHE_DIRS=${BXKPATH_BENCH_CACHE_DIRS:-10000}
  export BXKPATH_BENCH_CACHE_FILES=${BXKPATH_BENCH_CACHE_FILES:-20}
  gbflags=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true)
  peerflags=(--repetitions "$repetitions" --min-time 0.2)
  scaleflags=(--rounds 5)
fi
export BXKPATH_BENCH_DELAY_US=${BXKPATH_BENCH_DELAY_US:-100}

echo "== building the benchmarks (Release) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBXKPATH_BENCH=ON \
  -DBXKPATH_TESTS=OFF >/dev/null
programs=(search path cache serve lsp live)
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build" -j "$jobs" --target bxkpath_bench_tree "${programs[@]/#/bxkpath_bench_}" \
  bxkpath_bench_scale kpath

tree=$(mktemp -d "${TMPDIR:-/tmp}/bxkpath-bench-XXXXXX")
tree=$(cd "$tree" && pwd -P)
if [ $keep -eq 0 ]; then
  trap 'rm -rf "$tree"' EXIT
else
  echo "== trees kept in $tree"
fi
export BXKPATH_BENCH_TREE=$tree
out=$(pwd)/$build/bench-results
rm -rf "$out"
mkdir -p "$out"

pin=()
if [ -n "${BXKPATH_BENCH_CPU:-}" ] && command -v taskset >/dev/null; then
  pin=(taskset -c "$BXKPATH_BENCH_CPU")
fi

echo "== generating the trees under $tree"
"$build/bench/bxkpath_bench_tree"

for program in "${programs[@]}"; do
  echo "== running bxkpath_bench_$program (raw output: $out/$program.txt)"
  "${pin[@]}" "$(pwd)/$build/bench/bxkpath_bench_$program" "${gbflags[@]}" \
    --benchmark_out="$out/$program.json" --benchmark_out_format=json >"$out/$program.txt" 2>&1 || {
    echo "run.sh: bxkpath_bench_$program failed:" >&2
    tail -20 "$out/$program.txt" >&2
    exit 1
  }
done

echo "== kpath serve on a warm path (bench/serve_bench.cpp; not in the table)"
grep '^serve/' "$out/serve.txt" || true
echo "== kpath lsp on a warm path (bench/lsp_bench.cpp; not in the table)"
grep '^lsp/' "$out/lsp.txt" || true

echo "== live paths against polling, side by side (bench/live_bench.cpp; not in the table)"
grep '^live/' "$out/live.txt" || true

scale=$(pwd)/$build/bench/bxkpath_bench_scale
mkdir -p "$out/scale"
for s in S1 S2 S3 S4 S5 S6 S7 S8 S9; do
  echo "== running bxkpath_bench_scale $s"
  "${pin[@]}" "$scale" $s --tree "$tree/scale" --kpath "$(pwd)/$build/tools/kpath/kpath" \
    "${scaleflags[@]}" >"$out/scale/$s.json" || echo "run.sh: scale scenario $s failed" >&2
done

echo "== running the peer (Python's importlib.util.find_spec, interleaved with the library)"
"${pin[@]}" python3 bench/peer_import.py "$tree/scale" --server "$scale" \
  "${peerflags[@]}" --out "$out/peer.json"

# The machine the figures come from.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
{
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit"
  echo "- CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), nproc $(nproc)"
  echo "- Memory: $(free -g | awk '/^Mem:/ {print $2}') GiB; kernel $(uname -r)"
  echo "- Compiler: $("${compiler:-c++}" --version | head -1), CMAKE_BUILD_TYPE=Release"
  echo "- Google Benchmark $(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || echo '?'); $(python3 --version)"
  echo "- POSIX host: $(sed -n 's/^posix host: //p' "$out/path.txt" | head -1)"
  echo "- Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
} >"$out/machine.md"

echo
report=(python3 bench/report.py "$out/search.json" "$out/path.json" "$out/cache.json"
        --peer "$out/peer.json" --markdown "$out/table.md" --plot-data "$out/lookup.dat"
        --scale "$out/scale" --build-plot-data "$out/build.dat"
        --delay-us "$BXKPATH_BENCH_DELAY_US")
[ $smoke -eq 1 ] && report+=(--smoke)
status=0
"${report[@]}" || status=$?
echo
cat "$out/machine.md"

if command -v gnuplot >/dev/null; then
  bench/plot.sh "$out/lookup.dat" "$out/lookup.png" && echo "plot: $out/lookup.png"
  [ -f "$out/build.dat" ] && bench/plot_build.sh "$out/build.dat" "$out/build.png" &&
    echo "plot: $out/build.png"
elif [ $smoke -eq 0 ]; then
  echo "run.sh: gnuplot is not installed (Debian: gnuplot-nox); no plot" >&2
fi

if [ $record -eq 1 ] && [ $smoke -eq 0 ]; then
  python3 bench/record.py docs/performance.md "$out/table.md" "$out/machine.md" "$commit"
  [ -f "$out/lookup.png" ] && cp "$out/lookup.png" docs/performance-lookup.png
  [ -f "$out/build.png" ] && cp "$out/build.png" docs/performance-build.png
  echo "recorded in docs/performance.md"
fi
exit $status
