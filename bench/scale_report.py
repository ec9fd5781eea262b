"""The scale targets S1 to S9: how each is read out of the JSON results of
bxkpath_bench_scale (one file per scenario, S1.json ... S9.json), the
target it is judged against, and the build-time curve of S8.

Used by bench/report.py (one run) and bench/compare.py (two commits side
by side). Every row has a value (the figure the target judges, usually a
ratio of two things timed interleaved in one run), a detail text with the
figures behind it, and a test.
"""
import json
import os


def load(results_dir):
    """id -> result dict of every S*.json in the directory."""
    results = {}
    if not results_dir or not os.path.isdir(results_dir):
        return results
    for name in sorted(os.listdir(results_dir)):
        if name.startswith("S") and name.endswith(".json"):
            try:
                with open(os.path.join(results_dir, name)) as f:
                    r = json.load(f)
            except (OSError, ValueError):
                continue
            results[r["id"]] = r
    return results


def fmt_time(ns):
    if ns is None:
        return "n/a"
    if ns >= 1e9:
        return "%.2f s" % (ns / 1e9)
    if ns >= 1e6:
        return "%.1f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.1f µs" % (ns / 1e3)
    return "%.0f ns" % ns


def num(x, digits=0):
    return "n/a" if x is None else "{:,.{}f}".format(x, digits)


def _fig(r, key):
    return (r or {}).get("figures", {}).get(key)


def _ratio(r, key):
    v = (r or {}).get("ratios", {}).get(key)
    return None if v is None or v < 0 else v


def _counts(r):
    text = (r or {}).get("notes", {}).get("counts", "")
    return [int(c) for c in text.split(",") if c]


class Row:
    def __init__(self, number, scenario, target, test, value, detail, unit="×"):
        self.number, self.scenario, self.target = number, scenario, target
        self.test, self.value, self.detail, self.unit = test, value, detail, unit

    def text(self, results):
        v = self.value(results)
        if v is None:
            return "n/a"
        # One more digit where rounding would show a value on the other
        # side of the target than the verdict (1.503 shown as 1.50 ≤ 1.5).
        digits = 2 if self.unit == "×" else 1
        while digits < 4 and self.test(round(v, digits)) != self.test(v):
            digits += 1
        return ("%.*f ×" % (digits, v)) if self.unit == "×" else "%s %s" % (num(v, digits),
                                                                             self.unit)

    def result(self, results):
        """True, False, or None when not measured (or the scenario failed)."""
        v = self.value(results)
        return None if v is None else self.test(v)


def _s2_values(results, key):
    r = results.get("S2")
    return [(d, _ratio(r, "d%d_%s" % (d, key))) for d in _counts(r)]


def _worst(values, pick):
    vs = [v for _, v in values]
    return None if not vs or None in vs else pick(vs)


def _s2_detail(results, key, fmt):
    return "; ".join("D=%s: %s" % (num(d), "n/a" if v is None else fmt(v, d))
                     for d, v in _s2_values(results, key))


def rows():
    def ok(sid):
        # A scenario that reported an error has no value.
        return lambda f: (lambda res: None if not res.get(sid) or res[sid].get("error")
                          else f(res[sid]))

    def s2_detail_time(res):
        r = res.get("S2")
        return _s2_detail(res, "disk/cache", lambda v, d: "%.2f × (disk %s, cache %s)" % (
            v, fmt_time(_fig(r, "d%d_disk_ns" % d)), fmt_time(_fig(r, "d%d_cache_ns" % d))))

    def s2_detail_compares(res):
        r = res.get("S2")
        return _s2_detail(res, "compares/requests",
                          lambda v, d: "%s (%s / %s)" % (num(v, 1),
                                                         num(_fig(r, "d%d_compares" % d)),
                                                         num(_fig(r, "d%d_requests" % d))))

    def s2_value(key, pick):
        return lambda res: (None if not res.get("S2") or res["S2"].get("error")
                            else _worst(_s2_values(res, key), pick))

    return [
        Row("S1", "Rescan of a changed directory, ns per entry at 32,000 files vs 2,000",
            "≤ 1.5 ×", lambda v: v <= 1.5, ok("S1")(lambda r: _ratio(r, "per_entry")),
            ok("S1")(lambda r: "%s vs %s per entry (%s files: %s per rescan)" % (
                fmt_time(_fig(r, "large_entry_ns")), fmt_time(_fig(r, "small_entry_ns")),
                num(_fig(r, "large")), fmt_time(_fig(r, "n%d_ns" % _fig(r, "large")))))),
        Row("S2a", "Start-up from the toolbox cache: NumCompares / TotalDirLookupRequests "
            "(worst D)", "≤ 4 at every D", lambda v: v <= 4,
            s2_value("compares/requests", max), s2_detail_compares, unit=""),
        Row("S2b", "Start-up from the disk vs from the cache, real on-disk trees (worst D)",
            "cache ≥ 2 × faster at every D", lambda v: v >= 2,
            s2_value("disk/cache", min), s2_detail_time),
        Row("S3a", "Heap bytes per file entry, distinct names (mallinfo2, tcache off)",
            "≤ 128 B", lambda v: v <= 128,
            ok("S3")(lambda r: _fig(r, "distinct_bytes_per_entry")),
            ok("S3")(lambda r: "%s entries; %s B left after removal" % (
                num(_fig(r, "entries")), num(_fig(r, "distinct_bytes_left_after_removal")))),
            unit="B"),
        Row("S3b", "Heap bytes per file entry, names shared by every directory",
            "≤ 64 B", lambda v: v <= 64,
            ok("S3")(lambda r: _fig(r, "shared_bytes_per_entry")),
            ok("S3")(lambda r: "%s entries; %s B left after removal" % (
                num(_fig(r, "entries")), num(_fig(r, "shared_bytes_left_after_removal")))),
            unit="B"),
    ] + [
        Row("S4" + letter, "One-shot lookup vs one unordered_map::find (%s dirs): %s" % (
            "1,000", what), "≤ 8 ×", lambda v: v <= 8,
            ok("S4")(lambda r, k=key: _ratio(r, "lookup_%s/map_%s" % (k, k))),
            ok("S4")(lambda r, k=key: "%s vs %s" % (fmt_time(_fig(r, "lookup_%s_ns" % k)),
                                                    fmt_time(_fig(r, "map_%s_ns" % k)))))
        for letter, key, what in (("a", "unique", "unique name in the last dir"),
                                  ("b", "every", "name in every dir"),
                                  ("c", "miss", "a miss"))
    ] + [
        Row("S5", "Building a path of 1,000 on-disk dirs × 100 files vs only listing them "
            "(opendir/readdir, warm)", "≤ 1.5 ×", lambda v: v <= 1.5,
            ok("S5")(lambda r: _ratio(r, "build/list")),
            ok("S5")(lambda r: "%s vs %s" % (fmt_time(_fig(r, "build_ns")),
                                             fmt_time(_fig(r, "list_ns"))))),
        Row("S6", "Refresh of 1,000 unchanged dirs vs 1,000 stat()", "≤ 1.25 ×",
            lambda v: v <= 1.25, ok("S6")(lambda r: _ratio(r, "refresh/stat")),
            ok("S6")(lambda r: "%s vs %s, %s listings" % (
                fmt_time(_fig(r, "refresh_ns")), fmt_time(_fig(r, "stat_ns")),
                num(_fig(r, "listings_during_refreshes"))))),
        Row("S7", "`kpath which NAME` (whole process) vs `find DIRS -name NAME.k -print -quit`, "
            "name in the last of 1,000 dirs", "≤ 1.0 ×", lambda v: v <= 1.0,
            ok("S7")(lambda r: _ratio(r, "which/find")),
            ok("S7")(lambda r: "%s vs %s; peak RSS %s MiB vs %s MiB" % (
                fmt_time(_fig(r, "which_ns")), fmt_time(_fig(r, "find_ns")),
                num((_fig(r, "which_peak_rss_kib") or 0) / 1024, 1),
                num((_fig(r, "find_peak_rss_kib") or 0) / 1024, 1)))),
        Row("S8", "Build (in memory), ns per entry at 1,000,000 entries vs 10,000",
            "≤ 1.5 ×", lambda v: v <= 1.5, ok("S8")(lambda r: _ratio(r, "per_entry")),
            ok("S8")(lambda r: ", ".join("%s: %s" % (num(int(n)), fmt_time(
                _fig(r, "e%s_entry_ns" % n))) for n in r["notes"].get("sizes", "").split(",")
                if n) + " per entry")),
        Row("S9", "`kpath cache write`, one directory of N files: time at 40,000 vs 10,000",
            "≤ 4.5 ×", lambda v: v <= 4.5,
            ok("S9")(lambda r: _ratio(r, "n%d/n%d" % (_fig(r, "large"), _fig(r, "small")))),
            ok("S9")(lambda r: "%s vs %s" % (fmt_time(_fig(r, "n%d_ns" % _fig(r, "large"))),
                                             fmt_time(_fig(r, "n%d_ns" % _fig(r, "small")))))),
    ]


def errors(results):
    return ["%s: %s" % (sid, r["error"]) for sid, r in sorted(results.items()) if r.get("error")]


def build_curve(results):
    """(entries, ns per entry) of S8, ascending."""
    r = results.get("S8")
    if not r:
        return []
    sizes = [int(n) for n in r.get("notes", {}).get("sizes", "").split(",") if n]
    return [(n, _fig(r, "e%d_entry_ns" % n)) for n in sizes]
