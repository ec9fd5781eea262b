#!/usr/bin/env bash
# Measures two commits side by side: the library, the POSIX adapter and kpath
# of each, built in Release in temporary worktrees, with this checkout's
# scale benchmarks (bench/scale_*.cpp and the in-memory host they use, public
# interface only) compiled against each. Every scenario S1-S9 and the Python
# peer run alternately for the two commits (BEFORE, AFTER, then AFTER,
# BEFORE, ...), each run timing its own figures interleaved; the table takes
# the median over the runs and shows both columns with the targets.
#
#   bench/compare.sh BEFORE AFTER [--full] [--runs N] [--rounds N] [--smoke]
#                                 [--only S1,S4,peer] [--keep] [--out FILE]
#
# The default run takes the sizes of the targets, 3 runs per commit (1 for
# the slow S1 and S9) of 3 rounds each: about seven minutes when BEFORE is
# the slow base, builds included. --full takes 4 runs (2 for S1 and S9) of
# 5 rounds, about fourteen minutes. --runs N (every scenario) and
# --rounds N override either. --smoke: small sizes, one round, no verdicts
# (a check that everything runs). --only: a subset of the scenarios.
# --keep: leave the worktrees and trees under /tmp. --out: where the
# markdown report goes (default build-bench/compare-BEFORE-AFTER.md).
# BXKPATH_BENCH_CPU=N pins every run to that CPU. The worktrees are removed
# at the end, also after Ctrl-C or a kill; ones left by a run that could
# not clean up (killed with SIGKILL) are removed by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

runs=""
runs_given=""
rounds=""
full=0
smoke=0
keep=0
only="S1,S2,S3,S4,S5,S6,S7,S8,S9,peer"
out=""
commits=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; runs_given=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --full) full=1 ;;
    --smoke) smoke=1 ;;
    --only) only=$2; shift ;;
    --keep) keep=1 ;;
    --out) out=$2; shift ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) commits+=("$1") ;;
  esac
  shift
done
if [ ${#commits[@]} -ne 2 ]; then
  echo "usage: bench/compare.sh BEFORE AFTER [options] (see --help)" >&2
  exit 2
fi
# Runs per commit: the slow scenarios (S1 and S9 take tens of seconds a
# run at the base) fewer than the others.
if [ $full -eq 1 ]; then
  runs=${runs:-4}
  slow_runs=${runs_given:-2}
  rounds=${rounds:-5}
else
  runs=${runs:-3}
  slow_runs=${runs_given:-1}
  rounds=${rounds:-3}
fi
command -v python3 >/dev/null || { echo "compare.sh: python3 is needed" >&2; exit 1; }
start_time=$(date +%s)

# Worktrees of earlier runs whose script is gone (each run writes its pid).
for old in /tmp/bxkpath-compare-*/; do
  [ -f "$old/pid" ] || continue
  kill -0 "$(cat "$old/pid")" 2>/dev/null && continue
  echo "== removing $old, left by an earlier run"
  for side in before after; do
    [ -d "$old/$side" ] && git worktree remove --force "$old/$side" >/dev/null 2>&1
  done
  rm -rf "$old"
done
git worktree prune

work=$(mktemp -d /tmp/bxkpath-compare-XXXXXX)
echo $$ >"$work/pid"
child=""
cleanup() {
  trap - EXIT INT TERM HUP
  set +e
  if [ -n "$child" ]; then
    kill -TERM -- "-$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  if [ $keep -eq 0 ]; then
    for side in before after; do
      [ -d "$work/$side" ] && git worktree remove --force "$work/$side" >/dev/null 2>&1
    done
    rm -rf "$work"
    git worktree prune
  else
    echo "== kept: $work (remove the worktrees with git worktree remove --force)"
  fi
}
trap cleanup EXIT
trap 'echo "compare.sh: interrupted" >&2; exit 130' INT
trap 'echo "compare.sh: terminated" >&2; exit 143' TERM
trap 'exit 129' HUP

# Runs a command in the background, in a process group of its own, and
# waits for it, so that a signal reaches the traps at once instead of after
# the command; the cleanup stops the whole group (a build's compilers, the
# peer's server, a scenario's child processes).
run() {
  setsid "$@" &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=""
  return $status
}

pin=()
if [ -n "${BXKPATH_BENCH_CPU:-}" ] && command -v taskset >/dev/null; then
  pin=(taskset -c "$BXKPATH_BENCH_CPU")
fi
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

sides=(before after)
declare -A sha subject
for i in 0 1; do
  side=${sides[$i]}
  sha[$side]=$(git rev-parse --short "${commits[$i]}^{commit}")
  subject[$side]=$(git log -1 --format=%s "${sha[$side]}")
  echo "== $side: ${commits[$i]} = ${sha[$side]} (${subject[$side]})"
  run git worktree add --detach "$work/$side" "${sha[$side]}" >/dev/null 2>&1
  wt=$work/$side
  run cmake -S "$wt" -B "$wt/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBXKPATH_TESTS=OFF \
    -DBXKPATH_BENCH=OFF >/dev/null
  run cmake --build "$wt/build" -j "$jobs" --target bxkpath bxkpath_posix kpath \
    >"$work/$side-build.log" 2>&1 || {
    echo "compare.sh: building ${sha[$side]} failed:" >&2
    tail -20 "$work/$side-build.log" >&2
    exit 1
  }
  lib=$wt/build
  posix=$(dirname "$(find "$wt/build" -name 'libbxkpath_posix.so' | head -1)")
  run "${CXX:-c++}" -std=c++17 -O3 -DNDEBUG -Wall -Wextra -Werror -I"$wt/include" \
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
    run "${pin[@]}" python3 "$here/bench/peer_import.py" "$trees" --server "$work/scale-$side" \
      "${peerflags[@]}" --out "$results/$side/peer.$n.json" >/dev/null ||
      echo "compare.sh: $side peer run $n failed" >&2
  else
    run "${pin[@]}" "$work/scale-$side" "$s" --tree "$trees" \
      --kpath "$work/$side/build/tools/kpath/kpath" "${flags[@]}" >"$results/$side/$s.$n.json" ||
      echo "compare.sh: $side $s run $n failed: $(grep -o '"error": ".*"' "$results/$side/$s.$n.json")" >&2
  fi
}

IFS=, read -r -a scenarios <<<"$only"
for s in "${scenarios[@]}"; do
  t0=$(date +%s)
  n_runs=$runs
  case $s in S1|S9) n_runs=$slow_runs ;; esac
  for n in $(seq 1 "$n_runs"); do
    if [ $((n % 2)) -eq 1 ]; then order=(before after); else order=(after before); fi
    for side in "${order[@]}"; do run_one "$side" "$s" "$n"; done
  done
  echo "== $s: $(($(date +%s) - t0)) s"
done

sizes="the sizes of the targets"
[ $smoke -eq 1 ] && sizes="small sizes (smoke run: no verdicts)"
{
  echo "- Before: ${sha[before]} (${subject[before]})"
  echo "- After: ${sha[after]} (${subject[after]})"
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); benchmarks (bench/scale_*.cpp) from $(git rev-parse --short HEAD)$(
    [ -n "$(git status --porcelain)" ] && echo ' + uncommitted changes')"
  echo "- Runs: $sizes; per commit and scenario $runs run(s) ($slow_runs for S1 and S9), the commits alternating, each run timing $rounds interleaved round(s); the medians over the runs; $(($(date +%s) - start_time)) s in all"
  echo "- CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), nproc $(nproc); load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "- Compiler: $("${CXX:-c++}" --version | head -1), Release (-O3 -DNDEBUG); $(python3 --version)"
} >"$results/machine.md"

[ -n "$out" ] || { mkdir -p build-bench && out=build-bench/compare-${sha[before]}-${sha[after]}.md; }
table=(python3 bench/compare.py "$results/before" "$results/after" --before "${sha[before]}"
       --after "${sha[after]}" --machine "$results/machine.md" --markdown "$out")
[ $smoke -eq 1 ] && table+=(--smoke)
echo
"${table[@]}"
echo
echo "== report written to $out"
