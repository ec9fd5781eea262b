#!/usr/bin/env python3
"""Turns the benchmark programs' JSON output into the results table.

Every figure is the median over the repetitions of one run (a benchmark
run once, such as a count, has one sample). Each row puts a figure next to
the figure it is judged against, both measured in the same run, with the
ratio, the target and PASS or MISS. With --smoke the targets are not
checked: the run only has to complete without errors.
"""
import argparse
import json
import os
import re
import sys

# No __pycache__ beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scale_report  # noqa: E402

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_runs(paths):
    """name -> {"ns": median real time in ns, counters..., "error": text}"""
    samples = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            name = re.sub(r"/(iterations|repeats|manual_time|real_time)(:\d+)?", "",
                          b.get("run_name", b["name"]))
            entry = samples.setdefault(name, {"iterations": [], "median": None, "error": None})
            if b.get("error_occurred"):
                entry["error"] = b.get("error_message", "error")
                continue
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    entry["median"] = b
            else:
                entry["iterations"].append(b)
    runs = {}
    for name, entry in samples.items():
        chosen = entry["median"]
        if chosen is None and entry["iterations"]:
            ordered = sorted(entry["iterations"], key=lambda b: b["real_time"])
            chosen = ordered[len(ordered) // 2]
        run = {"error": entry["error"]}
        if chosen is not None:
            run.update({k: v for k, v in chosen.items() if isinstance(v, (int, float))})
            run["ns"] = chosen["real_time"] * UNIT_NS[chosen.get("time_unit", "ns")]
            run["samples"] = len(entry["iterations"]) or 1
        runs[name] = run
    return runs


def fmt_time(ns):
    if ns is None:
        return "n/a"
    if ns >= 1e9:
        return "%.2f s" % (ns / 1e9)
    if ns >= 1e6:
        return "%.1f ms" % (ns / 1e6)
    if ns >= 1e4:
        return "%.1f µs" % (ns / 1e3)
    if ns >= 1e3:
        return "%.2f µs" % (ns / 1e3)
    return "%.0f ns" % ns


def fmt_num(x, digits=0):
    if x is None:
        return "n/a"
    return "{:,.{}f}".format(x, digits)


class Table:
    def __init__(self, smoke):
        self.smoke = smoke
        self.rows = []
        self.misses = []
        self.missing = []

    def row(self, number, scenario, figure, against, ratio, target, ok):
        if ok is None:
            result = "n/a"
            self.missing.append(number + " " + scenario)
        elif self.smoke:
            result = "smoke"
        elif ok == "info":
            result = "report"
        else:
            result = "PASS" if ok else "MISS"
            if not ok:
                self.misses.append(number + " " + scenario)
        self.rows.append((number, scenario, figure, against, ratio, target, result))

    def markdown(self):
        head = ("#", "Scenario", "Measured", "Against", "Ratio", "Target", "Result")
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        for r in self.rows:
            lines.append("| " + " | ".join(str(c) for c in r) + " |")
        return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results", nargs="+", help="JSON files of the benchmark programs")
    parser.add_argument("--peer", help="JSON file of bench/peer_import.py")
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--markdown", help="write the table here as well")
    parser.add_argument("--delay-us", help="the slow host's delay, for the label")
    parser.add_argument("--plot-data", help="write lookup time against path length here")
    parser.add_argument("--scale", help="directory of bxkpath_bench_scale's S1.json ... S9.json")
    parser.add_argument("--build-plot-data", help="write S8's build time per entry here")
    args = parser.parse_args()

    runs = load_runs(args.results)
    peer = None
    if args.peer:
        try:
            with open(args.peer) as f:
                peer = json.load(f)
        except (OSError, ValueError):
            peer = None

    errors = ["%s: %s" % (n, r["error"]) for n, r in sorted(runs.items()) if r.get("error")]

    def get(name):
        r = runs.get(name)
        return r if r and "ns" in r else None

    def ns(name):
        r = get(name)
        return r["ns"] if r else None

    def counter(name, key):
        r = get(name)
        return r.get(key) if r else None

    def ratio(a, b):
        return a / b if a is not None and b else None

    t = Table(args.smoke)

    def ratio_row(number, scenario, bench, a, b, rname, target, test, faster=False):
        """A row of two interleaved figures and their paired ratio."""
        ra = counter(bench, rname)
        text = "n/a"
        if ra:
            text = ("%s × faster" % fmt_num(ra)) if faster else ("%.2f ×" % ra)
        t.row(number, scenario, fmt_time(counter(bench, a)), fmt_time(counter(bench, b)),
              text, target, None if not ra else test(ra))

    # 1. Lookup against path length.
    lk = get("lookups")
    lengths = sorted(int(k[1:-3]) for k in (lk or {}) if re.match(r"d\d+_ns$", k))
    if lengths:
        lo, hi = lengths[0], lengths[-1]
        ratio_row("1", "Lookup, path of %s dirs vs %s dirs (in memory)" % (fmt_num(hi), fmt_num(lo)),
                  "lookups", "d%d_ns" % hi, "d%d_ns" % lo, "ratio_d%d_d%d" % (hi, lo),
                  "≤ 1.3 ×", lambda r: r <= 1.3)
    else:
        t.row("1", "Lookup against path length", "n/a", "n/a", "n/a", "≤ 1.3 ×", None)

    # 2. Against the limit.
    md = int(counter("lookups", "map_dirs") or 0)
    ratio_row("2", "Lookup (create, find, destroy) vs one unordered_map find (%s dirs, %s names)"
              % (fmt_num(md), fmt_num(counter("lookups", "map_names"))),
              "lookups", "d%d_ns" % md, "map_ns", "ratio_d%d_map" % md, "≤ 10 ×",
              lambda r: r <= 10)

    # 3. Against the file system.
    dd = counter("disk_lookups", "dirs")
    disk_ns = counter("disk_lookups", "lookup_ns")
    ratio_row("3", "Lookup on disk vs stat(DIR/NAME.k), stat(DIR/NAME.p) per dir (%s dirs)"
              % fmt_num(dd), "disk_lookups", "lookup_ns", "probe_ns", "ratio_probe_lookup",
              "≥ 100 ×", lambda r: r >= 100, faster=True)

    # 4. Against a peer, interleaved in one run (bench/peer_import.py).
    rows = (peer or {}).get("rows", {})
    pyver = " (Python %s, %s dirs)" % (peer["python"], fmt_num(peer.get("dirs"))) if peer else ""
    for number, key, scenario, target, test in (
            ("4a", "warm", "Lookup on disk, no freshness check, vs importlib.util.find_spec with "
             "warm caches, which stats every dir (not the same work)", "≥ 50 ×",
             lambda r: r >= 50),
            ("4b", "fresh", "Refresh of the path + lookup vs warm find_spec (both check every "
             "dir: freshness-equivalent)", "report", lambda r: "info"),
            ("4c", "cold", "One-shot cold: build the path + one lookup vs the first find_spec "
             "(finders created, every dir listed)", "report", lambda r: "info")):
        row = rows.get(key)
        r = row.get("python_over_library") if row else None
        t.row(number, scenario + pyver, fmt_time(row and row["library_ns"]),
              fmt_time(row and row["python_ns"]),
              "%s × faster" % fmt_num(r, 1) if r else "n/a", target,
              None if r is None else test(r))

    # 5. Building a path.
    ratio_row("5a", "Adding the on-disk tree (%s entries) vs only listing it with opendir/readdir"
              % fmt_num(counter("build_vs_list", "entries")), "build_vs_list", "build_ns",
              "list_ns", "ratio_build_list", "≤ 1.5 ×", lambda r: r <= 1.5)
    rate = counter("build_mem", "entries_per_s")
    t.row("5b", "Adding the same tree through the in-memory host",
          "%s entries/s" % fmt_num(rate), fmt_time(ns("build_mem")) + " per path", "",
          "≥ 2,000,000 /s", None if rate is None else rate >= 2e6)

    # 6. Refresh of an unchanged path.
    m, l, u = (counter("refresh_vs_stat", k) for k in ("mtime_calls", "list_calls", "unfrozen_dirs"))
    fm, fl, fu, ff, fo = (counter("refresh_counts", k) for k in
                          ("mtime_calls", "list_calls", "unfrozen_dirs", "frozen_dirs",
                           "other_calls"))
    ok = None
    if None not in (m, l, u, fm, fl, fu, ff, fo):
        ok = m == u and l == 0 and fm == fu and fl == 0 and fo == 0
    t.row("6a", "Refresh, unchanged path: modificationTime calls, listings",
          "%s calls for %s unfrozen dirs, %s listings" % (fmt_num(m), fmt_num(u), fmt_num(l)),
          "%s calls for %s unfrozen + %s frozen, %s listings"
          % (fmt_num(fm), fmt_num(fu), fmt_num(ff), fmt_num(fl)),
          "", "1 per unfrozen dir, 0 per frozen, no listing", ok)
    ratio_row("6b", "Refresh of %s unchanged dirs vs %s stat() calls"
              % (fmt_num(u - 1 if u else None), fmt_num(counter("refresh_vs_stat", "stat_calls"))),
              "refresh_vs_stat", "refresh_ns", "stat_ns", "ratio_refresh_stat", "≤ 1.5 ×",
              lambda r: r <= 1.5)

    # 7. Allocations.
    a = get("alloc_counts")
    if a:
        lookups = {k: v for k, v in a.items() if k.startswith("name_lookup_allocs_")}
        searches = {k: v for k, v in a.items() if k.startswith("search_allocs_")}
        longs = [v for k, v in a.items() if k.startswith("long_name_lookup_allocs_")]
        t.row("7a", "Name-table lookup of a name under 128 bytes: allocations",
              ", ".join("%d" % v for v in lookups.values()),
              "200-byte name: %s" % ", ".join("%d" % v for v in longs), "", "0",
              all(v == 0 for v in lookups.values()) if lookups else None)

        def label(k):
            mm = re.match(r"search_allocs_d(\d+)_h(\d+)", k)
            return "%s dirs/%s hits: %d" % (fmt_num(int(mm.group(1))), fmt_num(int(mm.group(2))),
                                            searches[k])
        t.row("7b", "Search (create, every hit, destroy): allocations",
              "; ".join(label(k) for k in sorted(searches, key=lambda k: [int(x) for x in
                                                  re.findall(r"\d+", k)])),
              "one-shot lookup: %s" % ", ".join(
                  "%d" % v for k, v in a.items() if k.startswith("find_first_allocs_")),
              "", "the same for every length and hit count",
              len(set(searches.values())) == 1 if searches else None)
    else:
        t.row("7a", "Name-table lookup allocations", "n/a", "", "", "0", None)
        t.row("7b", "Search allocations", "n/a", "", "", "fixed", None)

    # 8. Memory.
    b = counter("memory", "bytes_per_entry")
    t.row("8", "Heap bytes per file entry (in-memory tree, %s entries, every name distinct)"
          % fmt_num(counter("memory", "entries")),
          "%s B/entry; path total %s MB in %s blocks"
          % (fmt_num(b, 1), fmt_num((counter("memory", "path_bytes") or 0) / 1e6, 1),
             fmt_num(counter("memory", "path_blocks"))),
          "same tree, names shared by every dir: %s B/entry"
          % fmt_num(counter("memory", "bytes_per_entry_shared_names"), 1),
          "", "≤ 128 B", None if b is None else b <= 128)

    # 9. Toolbox cache.
    fb = counter("cache_load", "file_bytes")
    load = ns("cache_load")
    mbs = (fb / 1e6) / (load / 1e9) if fb and load else None
    t.row("9a", "Cache load, %s dirs / %s entries (%s MB file)"
          % (fmt_num(counter("cache_write", "dirs")), fmt_num(counter("cache_write", "entries")),
             fmt_num(fb / 1e6 if fb else None, 1)),
          fmt_time(load) + ", %s MB/s" % fmt_num(mbs, 1),
          "write " + fmt_time(ns("cache_write")), "", "report", "info" if load else None)
    ratio_row("9b", "Start-up from the cache vs from the file system (+%s µs per listing and stat)"
              % (args.delay_us or "100"), "startup", "cache_ns", "fs_ns", "ratio_fs_cache",
              "≥ 10 ×", lambda r: r >= 10, faster=True)
    c = counter("startup", "compares_per_lookup")
    t.row("9c", "Cached lookups in path order: NumCompares per lookup",
          fmt_num(c, 2), "%s compares / %s lookups"
          % (fmt_num(counter("startup", "compares")),
             fmt_num(counter("startup", "lookup_requests"))),
          "", "≤ 2", None if c is None or c < 0 else c <= 2)

    # S1 to S9: the scale targets (bench/scale_report.py).
    if args.scale:
        scale = scale_report.load(args.scale)
        errors += scale_report.errors(scale)
        for row in scale_report.rows():
            ok = row.result(scale)
            t.row(row.number, row.scenario, row.detail(scale) or "n/a", "", row.text(scale),
                  row.target, ok)
        curve = scale_report.build_curve(scale)
        if args.build_plot_data and curve:
            with open(args.build_plot_data, "w") as f:
                f.write("# entries build_ns_per_entry\n")
                for n, v in curve:
                    f.write("%d %.3f\n" % (n, v or 0))

    text = t.markdown()
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text + "\n")
    if args.plot_data and lengths:
        with open(args.plot_data, "w") as f:
            f.write("# dirs lookup_ns map_find_ns\n")
            for n in lengths:
                f.write("%d %.3f %.3f\n" % (n, counter("lookups", "d%d_ns" % n) or 0,
                                            counter("lookups", "map_ns") or 0))

    status = 0
    if errors:
        print("\nErrors:", file=sys.stderr)
        for e in errors:
            print("  " + e, file=sys.stderr)
        status = 1
    if t.missing:
        print("\nNot measured: " + "; ".join(t.missing), file=sys.stderr)
        status = 1
    if t.misses and not args.smoke:
        print("\nMissed targets: " + "; ".join(t.misses))
    return status


if __name__ == "__main__":
    sys.exit(main())
