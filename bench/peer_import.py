#!/usr/bin/env python3
"""The peer: Python's import system resolving one module name along a path.

importlib.machinery.PathFinder.find_spec over the same on-disk tree as the
library's lookup (the directories of .py files under TREE/py), for the name
only the last directory holds. The finder caches are warm: the first call
fills sys.path_importer_cache and every FileFinder's directory listing, and
only later calls are timed (each still stats its directory, as FileFinder
does to notice changes).

Writes one JSON object: median nanoseconds per lookup over the repetitions.
"""
import argparse
import importlib.machinery
import json
import os
import statistics
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree", help="root of the generated trees (BXKPATH_BENCH_TREE)")
    parser.add_argument("--dirs", type=int, default=1000)
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--min-time", type=float, default=0.5,
                        help="seconds each repetition runs at least")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    root = os.path.join(args.tree, "py")
    dirs = [os.path.join(root, "d%05d" % i) for i in range(args.dirs)]
    finder = importlib.machinery.PathFinder
    want = os.path.join(dirs[-1], "target.py")

    found = finder.find_spec("target", dirs)  # warms every finder cache
    if found is None or found.origin != want:
        print("peer: find_spec found %r, not %s" % (found and found.origin, want), file=sys.stderr)
        return 1

    per_lookup = []
    for _ in range(args.repetitions):
        count = 0
        start = time.perf_counter_ns()
        elapsed = 0
        while True:
            finder.find_spec("target", dirs)
            count += 1
            elapsed = time.perf_counter_ns() - start
            if elapsed >= args.min_time * 1e9:
                break
        per_lookup.append(elapsed / count)

    result = {
        "name": "peer_find_spec/dirs:%d" % args.dirs,
        "python": sys.version.split()[0],
        "repetitions": args.repetitions,
        "median_ns": statistics.median(per_lookup),
        "samples_ns": per_lookup,
    }
    with open(args.out, "w") as out:
        json.dump(result, out, indent=1)
    print("peer: PathFinder.find_spec over %d directories: %.0f ns per lookup (Python %s)"
          % (args.dirs, result["median_ns"], result["python"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
