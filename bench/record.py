#!/usr/bin/env python3
"""Writes the last run's table, machine description and measured commit
into the performance document, between its "results" markers; the rest of
the document (the explanations) is left as it is.

Usage: record.py DOC TABLE MACHINE COMMIT"""
import sys

BEGIN = "<!-- results:begin (bench/run.sh --record rewrites this part) -->"
END = "<!-- results:end -->"


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    doc, table, machine, commit = sys.argv[1:5]
    text = open(doc).read()
    if BEGIN not in text or END not in text:
        print("record.py: %s has no results markers" % doc, file=sys.stderr)
        return 1
    body = ("\n### Machine\n\n" + open(machine).read().rstrip()
            + "\n\n### Table (measured at commit %s)\n\n" % commit
            + open(table).read().rstrip() + "\n\n![Lookup time against path length]"
            "(performance-lookup.png)\n\n![S8: build time per entry against the number of "
            "entries](performance-build.png)\n\n")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(doc, "w") as f:
        f.write(head + BEGIN + "\n" + body + END + tail)
    return 0


if __name__ == "__main__":
    sys.exit(main())
