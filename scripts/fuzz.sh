#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its seed corpus;
# any crash or sanitizer report fails the run.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute, since each target runs from inside the work directory.
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in fuzz_strings fuzz_cache_load fuzz_stateful; do
  exe="$build/fuzz/$target"
  [ -x "$exe" ] || continue
  corpus_name=${target#fuzz_}
  corpus_name=${corpus_name%_load}
  mkdir -p "$work/$target"
  cp -r "$root/fuzz/corpus/$corpus_name/." "$work/$target/" 2>/dev/null || true
  echo "== $target for ${seconds}s"
  if ! (cd "$work" && "$exe" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/$target-" "$work/$target" 2>"$work/$target.log"); then
    tail -n 60 "$work/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$work/$target.log" | tail -n 2 || true
  fi
done
exit $status
