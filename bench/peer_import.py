#!/usr/bin/env python3
"""The peer: Python's import system resolving one module name along a path,
against the library doing the same work, timed interleaved in one run.

The tree is the .py twin of the on-disk tree (TREE/py, the name "target"
only in the last directory). The library's side runs in a child process
(bxkpath_bench_scale peer) that this script drives over a pipe, so that in
every round one batch of each side runs back to back, the order switching
from round to round. Three comparisons:

  warm   the library's lookup on a built path, which checks no directory
         for changes, against importlib.util.find_spec with warm finder
         caches, which stats every directory on the way (FileFinder's
         change check). Labelled for what it is: not the same work.
  fresh  the freshness-equivalent: refresh the whole path (one time stamp
         per directory), then look up, against the same warm find_spec.
  cold   one-shot: build the path and look up once, against the first
         find_spec after the finder caches are dropped (it creates the
         finders and lists every directory).

Writes one JSON object: per comparison the medians over the rounds of both
sides' nanoseconds per operation and of the per-round ratio Python/library.
"""
import argparse
import importlib
import importlib.util
import json
import os
import statistics
import subprocess
import sys
import time


class Library:
    """The library's side: a child answering "warm N", "fresh N", "cold N"."""

    def __init__(self, argv):
        self.child = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True, bufsize=1)
        ready = self.child.stdout.readline().split()
        if len(ready) != 3 or ready[0] != "ready":
            raise RuntimeError("the library's side did not start: %r" % ready)
        self.dirs, self.root = int(ready[1]), ready[2]

    def ns_per_op(self, command, count):
        self.child.stdin.write("%s %d\n" % (command, count))
        answer = self.child.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise RuntimeError("library %s: %s" % (command, answer or "no answer"))
        return float(answer)

    def close(self):
        self.child.stdin.close()
        self.child.wait()


def batch_for(ns, min_time):
    return max(1, int(min_time * 1e9 / max(ns, 1.0)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree", help="directory of the on-disk trees")
    parser.add_argument("--server", required=True, help="the bxkpath_bench_scale binary")
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--repetitions", type=int, default=7, help="interleaved rounds")
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="seconds each side of a round runs at least")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    argv = [args.server, "peer", "--tree", args.tree] + (["--smoke"] if args.smoke else [])
    lib = Library(argv)
    dirs = [os.path.join(lib.root, "d%05d" % i) for i in range(lib.dirs)]
    want = os.path.join(dirs[-1], "target.py")
    saved_path = list(sys.path)
    sys.path[:] = dirs
    try:
        found = importlib.util.find_spec("target")  # fills every finder cache
        if found is None or found.origin != want:
            print("peer: find_spec found %r, not %s" % (found and found.origin, want),
                  file=sys.stderr)
            return 1

        def warm_python(count):
            start = time.perf_counter_ns()
            for _ in range(count):
                importlib.util.find_spec("target")
            return (time.perf_counter_ns() - start) / count

        def cold_python(count):
            total = 0
            for _ in range(count):
                for d in dirs:
                    sys.path_importer_cache.pop(d, None)
                start = time.perf_counter_ns()
                found = importlib.util.find_spec("target")
                total += time.perf_counter_ns() - start
                if found is None or found.origin != want:
                    raise RuntimeError("cold find_spec found %r" % found)
            return total / count

        python_sides = {"warm": warm_python, "fresh": warm_python, "cold": cold_python}
        # Batches sized from one trial run of each side.
        batches = {}
        for name, py in python_sides.items():
            batches[name] = (batch_for(lib.ns_per_op(name, 1), args.min_time),
                             batch_for(py(1), args.min_time))
        samples = {name: {"library": [], "python": [], "ratio": []} for name in python_sides}
        for r in range(args.repetitions):
            for name, py in python_sides.items():
                lib_batch, py_batch = batches[name]
                if r % 2 == 0:
                    lib_ns = lib.ns_per_op(name, lib_batch)
                    py_ns = py(py_batch)
                else:
                    py_ns = py(py_batch)
                    lib_ns = lib.ns_per_op(name, lib_batch)
                s = samples[name]
                s["library"].append(lib_ns)
                s["python"].append(py_ns)
                s["ratio"].append(py_ns / lib_ns)
    finally:
        sys.path[:] = saved_path
        lib.close()

    result = {
        "name": "peer_find_spec/dirs:%d" % len(dirs),
        "python": sys.version.split()[0],
        "dirs": len(dirs),
        "repetitions": args.repetitions,
        "rows": {name: {"library_ns": statistics.median(s["library"]),
                        "python_ns": statistics.median(s["python"]),
                        "python_over_library": statistics.median(s["ratio"])}
                 for name, s in samples.items()},
    }
    with open(args.out, "w") as out:
        json.dump(result, out, indent=1)
    for name, row in result["rows"].items():
        print("peer %-5s library %10.0f ns, find_spec %10.0f ns: %.1f x (Python %s, %d dirs)"
              % (name, row["library_ns"], row["python_ns"], row["python_over_library"],
                 result["python"], len(dirs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
