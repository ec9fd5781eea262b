#!/usr/bin/env bash
# Measures two commits side by side: the library, the POSIX adapter and kpath
# of each, built in Release in temporary worktrees, with this checkout's
# scale benchmarks (bench/scale_*.cpp and the in-memory host they use, public
# interface only) compiled against each. Every scenario S1-S9 and the Python
# peer run alternately for the two commits (BEFORE, AFTER, then AFTER,
# BEFORE, ...), each run timing its own figures interleaved; the table takes
# the median over the runs and shows both columns with the targets.
#
#   bench/compare.sh BEFORE AFTER [--runs N] [--rounds N] [--smoke] [--only S1,S4]
#                                 [--keep] [--out FILE]
#
# --runs: runs per commit and scenario (default 2); --rounds: interleaved
# rounds inside each run (default 3); --smoke: small sizes; --only: a subset
# of the scenarios; --keep: leave the worktrees and trees under /tmp;
# --out: also write the markdown table there. BXKPATH_BENCH_CPU=N pins every
# run to that CPU.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

runs=2
rounds=3
smoke=0
keep=0
only="S1,S2,S3,S4,S5,S6,S7,S8,S9,peer"
out=""
commits=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --smoke) smoke=1 ;;
    --only) only=$2; shift ;;
    --keep) keep=1 ;;
    --out) out=$2; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) commits+=("$1") ;;
  esac
  shift
done
if [ ${#commits[@]} -ne 2 ]; then
  echo "usage: bench/compare.sh BEFORE AFTER [options] (see --help)" >&2
  exit 2
fi

work=$(mktemp -d /tmp/bxkpath-compare-XXXXXX)
cleanup() {
  if [ $keep -eq 0 ]; then
    for side in before after; do
      [ -d "$work/$side" ] && git worktree remove --force "$work/$side" >/dev/null 2>&1
    done
    rm -rf "$work"
  else
    echo "== kept: $work (remove the worktrees with git worktree remove --force)"
  fi
}
trap cleanup EXIT

pin=()
if [ -n "${BXKPATH_BENCH_CPU:-}" ] && command -v taskset >/dev/null; then
  pin=(taskset -c "$BXKPATH_BENCH_CPU")
fi

sides=(before after)
declare -A sha
for i in 0 1; do
  side=${sides[$i]}
  sha[$side]=$(git rev-parse --short "${commits[$i]}^{commit}")
  echo "== $side: ${commits[$i]} = ${sha[$side]}"
  git worktree add --detach "$work/$side" "${sha[$side]}" >/dev/null 2>&1
  wt=$work/$side
  cmake -S "$wt" -B "$wt/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBXKPATH_TESTS=OFF \
    -DBXKPATH_BENCH=OFF >/dev/null
  cmake --build "$wt/build" -j 8 --target bxkpath bxkpath_posix kpath >"$work/$side-build.log" 2>&1 || {
    echo "compare.sh: building ${sha[$side]} failed:" >&2
    tail -20 "$work/$side-build.log" >&2
    exit 1
  }
  lib=$wt/build
  posix=$(dirname "$(find "$wt/build" -name 'libbxkpath_posix.so' | head -1)")
  ${CXX:-c++} -std=c++17 -O3 -DNDEBUG -Wall -Wextra -Werror -I"$wt/include" \
    -I"$wt/host/posix/include" -Itesting bench/scale_*.cpp testing/memhost/*.cpp \
    -o "$work/scale-$side" \
    -L"$lib" -L"$posix" -lbxkpath_posix -lbxkpath -Wl,-rpath,"$lib:$posix" || {
    echo "compare.sh: the scale benchmarks do not build against ${sha[$side]}" >&2
    exit 1
  }
done

trees=$work/trees
results=$work/results
mkdir -p "$trees" "$results/before" "$results/after"
flags=(--rounds "$rounds")
peerflags=(--repetitions "$rounds" --min-time 0.2)
if [ $smoke -eq 1 ]; then
  flags=(--smoke)
  peerflags=(--repetitions 1 --min-time 0 --smoke)
fi

run_one() {  # side scenario run-number
  local side=$1 s=$2 n=$3
  if [ "$s" = peer ]; then
    "${pin[@]}" python3 "$here/bench/peer_import.py" "$trees" --server "$work/scale-$side" \
      "${peerflags[@]}" --out "$results/$side/peer.$n.json" >/dev/null ||
      echo "compare.sh: $side peer run $n failed" >&2
  else
    "${pin[@]}" "$work/scale-$side" "$s" --tree "$trees" --kpath "$work/$side/build/tools/kpath/kpath" \
      "${flags[@]}" >"$results/$side/$s.$n.json" ||
      echo "compare.sh: $side $s run $n failed: $(grep -o '"error": ".*"' "$results/$side/$s.$n.json")" >&2
  fi
}

IFS=, read -r -a scenarios <<<"$only"
for s in "${scenarios[@]}"; do
  echo "== $s"
  for n in $(seq 1 "$runs"); do
    if [ $((n % 2)) -eq 1 ]; then order=(before after); else order=(after before); fi
    for side in "${order[@]}"; do run_one "$side" "$s" "$n"; done
  done
done

echo
table=(python3 bench/compare.py "$results/before" "$results/after" --before "${sha[before]}"
       --after "${sha[after]}")
[ $smoke -eq 1 ] && table+=(--smoke)
[ -n "$out" ] && table+=(--markdown "$out")
"${table[@]}"
echo
echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); benchmarks from $(git rev-parse --short HEAD)$(
  [ -n "$(git status --porcelain)" ] && echo ' + uncommitted changes'); $runs runs per commit, $rounds rounds each"
echo "- CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), nproc $(nproc); load average $(cut -d' ' -f1-3 /proc/loadavg)"
