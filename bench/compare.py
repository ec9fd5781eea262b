#!/usr/bin/env python3
"""Prints the before/after table of bench/compare.sh: for each commit, the
median over its runs of every figure and ratio of the scale scenarios
(files S1.N.json ... in each results directory) and of the peer
(peer.N.json), then one row per target with both values and results.

Usage: compare.py BEFORE_DIR AFTER_DIR --before SHA --after SHA [--smoke]
                  [--machine FILE] [--markdown FILE]

The report is self-contained: a title, the machine and commits (--machine,
markdown lines written by compare.sh), one table with the scenario, both
values, the target and both verdicts, and the figures behind every value.
"""
import argparse
import glob
import json
import os
import statistics
import sys

# No __pycache__ beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scale_report  # noqa: E402


def merge(runs):
    """One result out of several runs of a scenario: medians of each number."""
    if not runs:
        return None
    merged = dict(runs[0])
    for key in ("figures", "ratios"):
        names = set()
        for r in runs:
            names.update(r.get(key, {}))
        merged[key] = {n: statistics.median([r[key][n] for r in runs if n in r.get(key, {})])
                       for n in names}
    merged["error"] = "; ".join(sorted({r["error"] for r in runs if r.get("error")}))
    merged["runs"] = len(runs)
    return merged


def load_side(directory):
    by_id = {}
    for name in glob.glob(os.path.join(directory, "S*.json")):
        try:
            with open(name) as f:
                r = json.load(f)
        except (OSError, ValueError):
            continue
        by_id.setdefault(r["id"], []).append(r)
    results = {sid: merge(runs) for sid, runs in by_id.items()}
    peers = []
    for name in glob.glob(os.path.join(directory, "peer.*.json")):
        try:
            with open(name) as f:
                peers.append(json.load(f))
        except (OSError, ValueError):
            pass
    peer = None
    if peers:
        peer = {"python": peers[0]["python"], "dirs": peers[0]["dirs"], "rows": {}}
        for row in peers[0]["rows"]:
            peer["rows"][row] = {k: statistics.median([p["rows"][row][k] for p in peers])
                                 for k in peers[0]["rows"][row]}
    return results, peer


def verdict(ok, smoke):
    if ok is None:
        return "n/a"
    if smoke:
        return "smoke"
    if ok == "info":
        return "report"
    return "PASS" if ok else "MISS"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before_dir")
    parser.add_argument("after_dir")
    parser.add_argument("--before", required=True)
    parser.add_argument("--after", required=True)
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--machine")
    parser.add_argument("--markdown")
    args = parser.parse_args()

    before, peer_before = load_side(args.before_dir)
    after, peer_after = load_side(args.after_dir)
    head = ("#", "Scenario", "Before (%s)" % args.before, "After (%s)" % args.after,
            "Target", "Result (before → after)")
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    details = ["| # | Before (%s) | After (%s) |" % (args.before, args.after), "|---|---|---|"]

    def add(number, scenario, vb, va, target, rb, ra):
        lines.append("| %s | %s | %s | %s | %s | %s → %s |" % (number, scenario, vb, va, target,
                                                              rb, ra))

    for row in scale_report.rows():
        if row.number[:2] not in before and row.number[:2] not in after:
            continue
        add(row.number, row.scenario, row.text(before), row.text(after), row.target,
            verdict(row.result(before), args.smoke), verdict(row.result(after), args.smoke))
        details.append("| %s | %s | %s |" % (row.number, row.detail(before) or "n/a",
                                              row.detail(after) or "n/a"))
    for number, key, label in (("4a", "warm", "lookup, no freshness check, vs warm find_spec"),
                               ("4b", "fresh", "refresh + lookup vs warm find_spec"),
                               ("4c", "cold", "build + one lookup vs first find_spec")):
        rb = (peer_before or {}).get("rows", {}).get(key)
        ra = (peer_after or {}).get("rows", {}).get(key)
        if rb is None and ra is None:
            continue

        def text(r):
            return "n/a" if r is None else "%.1f × faster" % r["python_over_library"]

        def detail(r):
            return "n/a" if r is None else "%s vs %s" % (scale_report.fmt_time(r["library_ns"]),
                                                        scale_report.fmt_time(r["python_ns"]))
        add(number, "Python peer (%s dirs): %s" % ((peer_before or peer_after)["dirs"], label),
            text(rb), text(ra), "≥ 50 ×" if key == "warm" else "report",
            *[("n/a" if r is None else verdict(r["python_over_library"] >= 50, args.smoke)
               if key == "warm" else verdict("info", args.smoke)) for r in (rb, ra)])
        details.append("| %s | %s | %s |" % (number, detail(rb), detail(ra)))
    title = "## bxkpath scale benchmarks: %s before, %s after\n\n" % (args.before, args.after)
    machine = ""
    if args.machine:
        with open(args.machine) as f:
            machine = f.read().rstrip() + "\n\n"
    legend = ("Smoke run: small sizes (the scenario names give the full ones), no verdicts."
              if args.smoke else "PASS or MISS against the target; "
              "report: no target, the figure is shown for what it is.")
    text = (title + machine + "\n".join(lines) + "\n\n" + legend + "\n\n"
            "The figures behind each value:\n\n" + "\n".join(details))
    problems = ["before %s" % e for e in scale_report.errors(before)] + \
               ["after %s" % e for e in scale_report.errors(after)]
    if problems:
        text += "\n\nScenarios that could not be measured:\n\n" + "\n".join(
            "- " + p for p in problems)
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
