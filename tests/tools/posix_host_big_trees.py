#!/usr/bin/env python3
"""Time and peak memory of kpath on big and deep real trees.

    tests/tools/posix_host_big_trees.py KPATH_PROGRAM [SCRATCH_DIR]

Builds, in a fresh directory below SCRATCH_DIR (default: the system's
temporary directory), the trees below, runs kpath commands on them as whole
processes and prints one line per command: wall time and peak resident set
size (from wait4). The trees:

  flat      one directory of 100,000 files (and 1,000 subdirectories)
  deep      a chain of 60 nested package directories, each holding ten
            files (one with a 255-byte name), a class directory and a
            private directory
  long      one directory of 10,000 files with 255-byte names holding bytes
            that are not UTF-8

This is a measurement, not a test: it checks only that each command gives
the expected answer, and leaves judging the figures to the reader. The
figures of docs/reliability.md come from it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

FLAT_FILES = 100_000
FLAT_SUBDIRS = 1_000
DEEP_LEVELS = 60
DEEP_FILES_PER_LEVEL = 10
LONG_FILES = 10_000
NAME_MAX = 255


def touch(path):
    with open(path, "wb"):
        pass


def long_name(i):
    # Latin-1 letters (not UTF-8), padded to NAME_MAX with ".k".
    head = b"\xe9t\xe9_" + str(i).encode() + b"_\xe8"
    return head + b"n" * (NAME_MAX - len(head) - 2) + b".k"


def make_flat(root):
    d = os.path.join(root, "flat")
    os.mkdir(d)
    for i in range(FLAT_FILES):
        touch(os.path.join(d, "fn_%06d.k" % ((i * 7919) % FLAT_FILES)))
    for i in range(FLAT_SUBDIRS):
        os.mkdir(os.path.join(d, "sub_%d" % i))
    return d


def make_deep(root):
    top = os.path.join(root, "deep")
    os.mkdir(top)
    d = top
    for level in range(1, DEEP_LEVELS + 1):
        d = os.path.join(d, "+p%d" % level)
        os.makedirs(os.path.join(d, "@C%d" % level))
        os.makedirs(os.path.join(d, "private"))
        touch(os.path.join(d, "@C%d" % level, "m.k"))
        touch(os.path.join(d, "private", "h.k"))
        for i in range(DEEP_FILES_PER_LEVEL - 1):
            touch(os.path.join(d, "f%d_%d.k" % (level, i)))
        touch(os.fsencode(d) + b"/" + long_name(level))
    touch(os.path.join(d, "bottom.k"))
    return top, d


def make_long(root):
    d = os.path.join(root, "long")
    os.mkdir(d)
    for i in range(LONG_FILES):
        touch(os.fsencode(d) + b"/" + long_name(i))
    return d


def unquoted(line):
    """A name as kpath's text output gives it: as it is, or in double
    quotes with C escapes when a terminal could not take it."""
    line = line.strip()
    if not line.startswith(b'"'):
        return line
    out, i, body = bytearray(), 0, line[1:-1]
    simple = {ord("n"): 10, ord("t"): 9, ord("r"): 13, ord('"'): 34, ord("\\"): 92}
    while i < len(body):
        if body[i] == 92 and i + 1 < len(body):
            if body[i + 1] in simple:
                out.append(simple[body[i + 1]])
                i += 2
            else:
                out.append(int(body[i + 1:i + 4], 8))
                i += 4
        else:
            out.append(body[i])
            i += 1
    return bytes(out)


def measured(label, args, cwd, expect):
    """Runs args, its stdout in a file; prints wall time and peak RSS."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        out = os.open(os.path.join(cwd, ".out"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        os.dup2(out, 1)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        os.execv(args[0], args)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.monotonic() - start
    with open(os.path.join(cwd, ".out"), "rb") as f:
        out = f.read()
    code = os.waitstatus_to_exitcode(status)
    ok = expect(out, code)
    print("%-44s %7.2f s %8.1f MiB  %s" % (label, elapsed, usage.ru_maxrss / 1024.0,
                                           "ok" if ok else "WRONG ANSWER (exit %d)" % code))
    return ok


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    kpath = os.path.abspath(sys.argv[1])
    scratch = sys.argv[2] if len(sys.argv) > 2 else None
    root = tempfile.mkdtemp(prefix="bxkpath-big-", dir=scratch)
    try:
        start = time.monotonic()
        # The three trees form a toolbox, so that one cache holds them all.
        toolbox = os.path.join(root, "toolbox")
        os.mkdir(toolbox)
        flat = make_flat(toolbox)
        deep, bottom = make_deep(toolbox)
        long_dir = make_long(toolbox)
        os.makedirs(os.path.join(root, "cwd"))
        print("trees built in %.1f s under %s" % (time.monotonic() - start, root))
        cwd = os.path.join(root, "cwd")
        cache = os.path.join(root, "toolbox.cache")
        everything = ":".join([flat, deep, long_dir])
        last_flat = "fn_%06d" % (FLAT_FILES - 1)
        pkg = ".".join("p%d" % level for level in range(1, DEEP_LEVELS + 1))
        last_long = os.fsdecode(long_name(LONG_FILES - 1)[:-2])
        all_ok = True
        checks = [
            ("flat: which (last name)", [kpath, "which", last_flat, "--path", flat],
             lambda out, code: code == 0 and out.strip().endswith(b"/" + last_flat.encode() + b".k")),
            ("flat: ls", [kpath, "ls", flat, "--path", flat],
             lambda out, code: code == 0 and out.count(b"\n") >= FLAT_FILES),
            ("flat: which -a (a name that is not there)", [kpath, "which", "-a", "none", "--path", flat],
             lambda out, code: code == 1 and out == b""),
            ("deep: path", [kpath, "path", "--path", deep],
             lambda out, code: code == 0 and b" 1  " in out),
            ("deep: which (file 60 packages down)", [kpath, "which", pkg + ".bottom", "--path", deep],
             lambda out, code: code == 0 and out.strip() == os.fsencode(bottom) + b"/bottom.k"),
            ("deep: which (method 60 packages down)",
             [kpath, "which", pkg + ".C%d.m" % DEEP_LEVELS, "--path", deep],
             lambda out, code: code == 0 and out.strip().endswith(b"/@C%d/m.k" % DEEP_LEVELS)),
            ("long: which (255-byte non-UTF-8 name)",
             [kpath, "which", last_long, "--path", long_dir],
             lambda out, code: code == 0 and unquoted(out).endswith(long_name(LONG_FILES - 1))),
            ("long: ls --json", [kpath, "ls", long_dir, "--path", long_dir, "--json"],
             lambda out, code: code == 0),
            ("all three: cache write", [kpath, "cache", "write", cache, "--root", root],
             lambda out, code: code == 0 and os.path.getsize(cache) > 0),
            ("all three: cache check", [kpath, "cache", "check", cache, "--root", root, "--path", everything],
             lambda out, code: code == 0),
            ("all three: which from the cache",
             [kpath, "which", last_long, "--path", everything, "--cache", cache, "--root", root],
             lambda out, code: code == 0 and unquoted(out).endswith(long_name(LONG_FILES - 1))),
        ]
        for label, args, expect in checks:
            all_ok = measured(label, args, cwd, expect) and all_ok
        return 0 if all_ok else 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
