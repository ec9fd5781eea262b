#!/usr/bin/env python3
"""A soak of `kpath serve` on real directories.

One server runs for each seed on a random tree; random changes are made to
the tree (files of both extensions and in letter-case variants, class,
package and private directories, links to directories and files and the
removal of their targets, path directories made unreadable, removed and
created again), and after each step every question below is put to the
server and to a fresh `kpath ... --json` process on the same state:
`which -a` for a set of names (plain, with an extension, package members,
package classes, class names, private names), from the current directory
and from one of the path directories, `class`, `path`, `shadows`, `ls` of
each asked directory and of the current directory, `ls --methods`,
`ls --private` and `complete`. Any difference is printed with the steps
that led to it; the exit status is 1 when there was one.

Files are created and deleted, never edited in place: an edit changes no
directory's time stamp, and the server sees it only when the directory is
read again for another reason (docs/serve.md).

Directory time stamps have a resolution of one second, and a directory
changed twice within one second keeps its stamp. After each batch of
changes the stamps of the directories it changed are set to a clock of the
soak's own that lies far in the past and moves one second per step, so each
change moves its directory's stamp and none falls in the library's window
of recently changed directories.

When run as root the programs run as the user nobody (root reads every
directory, which would hide the unreadable ones); kpath and its libraries
are copied into the soak's own directory, which that user can reach.
"""

import argparse
import json
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile
import time

EXTENSIONS = ("k", "p")
FILE_NAMES = ("a", "b", "foo", "Foo", "FOO", "helper", "mean", "mEAn", "Shape")
CLASS_NAMES = ("Shape", "shape", "P")
PACKAGE_NAMES = ("geo", "Geo")
PATH_DIRS = ("lib", "base", "extra")
CWD = "app"
# Outside the path: targets of links.
OUTSIDE = "o"
QUERY_NAMES = (
    "a", "A", "b", "foo", "Foo", "helper", "mean", "MEAN", "Shape", "shape",
    "P", "a.k", "foo.p", "geo.a", "Geo.foo", "geo.Shape", "geo.P", "nosuch",
)
# Asked with --from a path directory.
FROM_NAMES = ("a", "foo", "helper", "mean", "Shape")
CLASSES = ("Shape", "shape", "geo.P", "W")
# The soak's clock: far enough back that no stamp is recent.
CLOCK_START = 1_000_000_000


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kpath", help="the kpath program")
    parser.add_argument("--seeds", default="1,2,3,4", help="comma-separated seeds")
    parser.add_argument("--steps", type=int, default=500, help="steps per seed")
    parser.add_argument("--max-seconds", type=float, default=600,
                        help="stop (as a failure) when the run takes longer")
    return parser.parse_args()


def run_as_nobody():
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        return []
    prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
    try:
        subprocess.run(prefix + ["true"], check=True, stderr=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError):
        return []
    return prefix


def copy_program(kpath, into):
    """kpath and the project's libraries it loads, copied into a directory
    every user can reach; returns the program's new name and the
    environment that finds those libraries."""
    os.makedirs(into)
    os.chmod(into, 0o755)
    program = os.path.join(into, "kpath")
    shutil.copy2(kpath, program)
    listing = subprocess.run(["ldd", kpath], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split("=>")
        if len(parts) == 2 and "libbxkpath" in parts[0]:
            library = parts[1].split("(")[0].strip()
            if library != "not found":
                shutil.copy2(library, into)
    env = dict(os.environ)
    env.pop("KPATH", None)
    env["LD_LIBRARY_PATH"] = into
    return program, env


class Soak:
    def __init__(self, seed, work, program, env, prefix):
        self.rng = random.Random(seed)
        self.seed = seed
        self.root = os.path.join(work, "tree%d" % seed)
        self.program = program
        self.env = env
        self.prefix = prefix
        self.clock = CLOCK_START
        self.log = []
        self.differences = 0
        # The asked order, and whether the current directory is on it too.
        dirs = list(PATH_DIRS)
        self.rng.shuffle(dirs)
        if self.rng.random() < 0.5:
            dirs.insert(self.rng.randrange(len(dirs) + 1), CWD)
        self.asked = dirs
        self.case_sensitive = self.rng.random() < 0.3
        self.globals = ["--path", ":".join(dirs), "--cwd", CWD]
        if self.case_sensitive:
            self.globals.append("--case-sensitive")
        self.id = 0

    # ---- The tree.

    def full(self, relative):
        return os.path.join(self.root, relative)

    def make_file(self, relative, text=""):
        name = self.full(relative)
        os.makedirs(os.path.dirname(name), exist_ok=True)
        with open(name, "w") as f:
            f.write(text)

    def build_tree(self):
        os.makedirs(self.root)
        os.chmod(self.root, 0o755)
        for d in PATH_DIRS + (CWD, OUTSIDE):
            os.makedirs(self.full(d))
        for _ in range(12):
            self.op_create_file()
        for _ in range(3):
            self.op_create_special()
        self.make_file(OUTSIDE + "/@W/W.k", "classdef W\nend\n")
        self.make_file(OUTSIDE + "/x.k")
        self.settle()

    def containers(self):
        """Directories files may go in: the path directories, the current
        directory, and the class, package and private directories in them."""
        out = []
        for top in PATH_DIRS + (CWD,):
            base = self.full(top)
            if not os.path.isdir(base) or os.path.islink(base):
                continue
            out.append(top)
            for root, dirs, _ in os.walk(base):
                for d in dirs:
                    full = os.path.join(root, d)
                    if os.path.islink(full):
                        continue
                    out.append(os.path.relpath(full, self.root))
        return out

    def files(self):
        out = []
        for top in PATH_DIRS + (CWD, OUTSIDE):
            for root, dirs, names in os.walk(self.full(top)):
                for n in names + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
                    out.append(os.path.relpath(os.path.join(root, n), self.root))
        return out

    def specials(self):
        return [c for c in self.containers() if os.path.basename(c)[:1] in "@+" or
                os.path.basename(c) == "private"]

    def op_create_file(self):
        where = self.rng.choice(self.containers() or [CWD])
        name = "%s/%s.%s" % (where, self.rng.choice(FILE_NAMES), self.rng.choice(EXTENSIONS))
        if os.path.basename(where).startswith("@") and self.rng.random() < 0.5:
            # The constructor of the class, as a class definition.
            cls = os.path.basename(where)[1:]
            name = "%s/%s.k" % (where, cls)
            if os.path.lexists(self.full(name)):
                return None
            self.make_file(name, "classdef %s\nend\n" % cls)
            return "create %s (classdef)" % name
        # An existing file is left alone: an edit in place changes no
        # directory, and a long-running path sees it only when its directory
        # is read again (as documented).
        if os.path.lexists(self.full(name)):
            return None
        self.make_file(name, "function x\n")
        return "create " + name

    def op_delete_file(self):
        files = self.files()
        if not files:
            return None
        victim = self.rng.choice(files)
        os.unlink(self.full(victim))
        return "delete " + victim

    def taken(self, relative):
        """True when the name is there and no directory (a link that leads
        nowhere)."""
        return os.path.lexists(self.full(relative)) and not os.path.isdir(self.full(relative))

    def op_create_special(self):
        where = self.rng.choice([c for c in self.containers()
                                 if not os.path.basename(c).startswith("@")] or [CWD])
        kind = self.rng.choice(("class", "package", "private"))
        if kind == "class":
            cls = self.rng.choice(CLASS_NAMES)
            name = "%s/@%s" % (where, cls)
            if self.taken(name):
                return None
            os.makedirs(self.full(name), exist_ok=True)
            if self.rng.random() < 0.7:
                self.make_file(name + "/%s.k" % cls, "classdef %s\nend\n" % cls)
            if self.rng.random() < 0.5:
                self.make_file(name + "/draw.k")
        elif kind == "package":
            name = "%s/+%s" % (where, self.rng.choice(PACKAGE_NAMES))
            if self.taken(name):
                return None
            os.makedirs(self.full(name), exist_ok=True)
            self.make_file(name + "/%s.k" % self.rng.choice(FILE_NAMES))
        else:
            if os.path.basename(where) == "private":
                return None
            name = where + "/private"
            if self.taken(name):
                return None
            os.makedirs(self.full(name), exist_ok=True)
            self.make_file(name + "/%s.%s" % (self.rng.choice(FILE_NAMES),
                                              self.rng.choice(EXTENSIONS)))
        return "mkdir " + name

    def op_remove_special(self):
        specials = self.specials()
        if not specials:
            return None
        victim = self.rng.choice(specials)
        shutil.rmtree(self.full(victim))
        return "rm -r " + victim

    def op_link(self):
        where = self.rng.choice([d for d in PATH_DIRS + (CWD,) if os.path.isdir(self.full(d))]
                                or [CWD])
        if not os.path.isdir(self.full(where)):
            return None
        if self.rng.random() < 0.5:
            name = "%s/@%s" % (where, self.rng.choice(CLASS_NAMES))
            target = "../%s/@W" % OUTSIDE
        else:
            name = "%s/%s.k" % (where, self.rng.choice(FILE_NAMES))
            target = "../%s/x.k" % OUTSIDE
        if os.path.lexists(self.full(name)):
            return None
        os.symlink(target, self.full(name))
        return "ln -s %s %s" % (target, name)

    def op_toggle_target(self):
        """Removes a link target, or puts it back."""
        if os.path.isdir(self.full(OUTSIDE + "/@W")):
            shutil.rmtree(self.full(OUTSIDE + "/@W"))
            return "rm -r o/@W"
        self.make_file(OUTSIDE + "/@W/W.k", "classdef W\nend\n")
        return "mkdir o/@W"

    def op_chmod(self):
        where = self.rng.choice(PATH_DIRS)
        full = self.full(where)
        if not os.path.isdir(full):
            return None
        mode = stat.S_IMODE(os.stat(full).st_mode)
        new = 0o755 if mode == 0 else 0
        os.chmod(full, new)
        return "chmod %03o %s" % (new, where)

    def op_path_dir(self):
        """Removes a path directory, or creates it again."""
        where = self.rng.choice(PATH_DIRS)
        full = self.full(where)
        if os.path.isdir(full):
            os.chmod(full, 0o755)
            shutil.rmtree(full)
            return "rm -r " + where
        os.makedirs(full)
        if self.rng.random() < 0.7:
            self.make_file("%s/%s.k" % (where, self.rng.choice(FILE_NAMES)))
        return "mkdir " + where

    def change(self):
        ops = [(self.op_create_file, 5), (self.op_delete_file, 4), (self.op_create_special, 2),
               (self.op_remove_special, 1), (self.op_link, 1), (self.op_toggle_target, 1),
               (self.op_chmod, 1), (self.op_path_dir, 1)]
        functions = [f for f, w in ops for _ in range(w)]
        done = []
        for _ in range(self.rng.randint(1, 3)):
            what = self.rng.choice(functions)()
            if what is not None:
                done.append(what)
        self.settle()
        return done

    def settle(self):
        """Moves the stamp of every directory changed since the last step to
        the soak's clock, one second later than the last one."""
        self.clock += 1
        recent = time.time() - 3600
        for root, dirs, _ in os.walk(self.root, followlinks=False):
            for d in [root] + [os.path.join(root, x) for x in dirs]:
                try:
                    st = os.lstat(d)
                except FileNotFoundError:
                    continue
                if stat.S_ISDIR(st.st_mode) and st.st_mtime > recent:
                    os.utime(d, (self.clock, self.clock), follow_symlinks=False)

    def coverage(self):
        """How many changes of each kind the steps made."""
        kinds = {}
        for what in self.log:
            words = what.split()
            kind = words[0]
            if kind == "chmod":
                kind = "chmod " + words[1]
            elif kind in ("mkdir", "rm") and "/" not in words[-1]:
                kind += " path dir"
            elif kind in ("mkdir", "rm") and words[-1] == "o/@W":
                kind += " link target"
            kinds[kind] = kinds.get(kind, 0) + 1
        return ", ".join("%s %d" % (k, kinds[k]) for k in sorted(kinds))

    # ---- The questions.

    def questions(self):
        """(serve method, params, the fresh command's arguments) for every
        question of a step."""
        qs = [("path", {}, ["path"]), ("shadows", {}, ["shadows"]),
              ("ls", {}, ["ls"]), ("ls", {"methods": True}, ["ls", "--methods"]),
              ("ls", {"private": True}, ["ls", "--private"])]
        for d in self.asked:
            qs.append(("ls", {"dir": d}, ["ls", d]))
        qs.append(("class", {"name": self.rng.choice(CLASSES)}, None))
        return qs

    def fresh(self, args):
        result = subprocess.run(self.prefix + [self.program] + self.globals + args,
                                cwd=self.root, env=self.env, capture_output=True, text=True)
        return result

    def ask(self, server, method, params):
        self.id += 1
        request = {"jsonrpc": "2.0", "id": self.id, "method": method, "params": params}
        server.stdin.write(json.dumps(request) + "\n")
        server.stdin.flush()
        line = server.stdout.readline()
        if not line:
            raise RuntimeError("kpath serve ended")
        return json.loads(line)

    def differ(self, step, what, served, fresh):
        self.differences += 1
        print("seed %d step %d: %s differs" % (self.seed, step, what))
        print("  globals: %s" % " ".join(self.globals))
        print("  changes so far (last 8): %s" % "; ".join(self.log[-8:]))
        print("  served: %s" % served)
        print("  fresh:  %s" % fresh)

    @staticmethod
    def dumped(value):
        return json.dumps(value, ensure_ascii=False)

    def compare(self, server, step):
        # which -a for every query name: one fresh process, one answer each.
        fresh = self.fresh(["which", "-a", "--json"] + list(QUERY_NAMES))
        fresh_answers = json.loads(fresh.stdout) if fresh.stdout.strip() else []
        if not isinstance(fresh_answers, list):
            fresh_answers = [fresh_answers]
        for i, name in enumerate(QUERY_NAMES):
            served = self.ask(server, "which", {"name": name, "all": True}).get("result")
            expected = fresh_answers[i] if i < len(fresh_answers) else None
            if self.dumped(served) != self.dumped(expected):
                self.differ(step, "which -a " + name, self.dumped(served), self.dumped(expected))
        # The same from inside a path directory, which sees its private
        # functions first.
        scope = self.rng.choice(self.asked)
        fresh = self.fresh(["which", "-a", "--json", "--from", scope] + list(FROM_NAMES))
        fresh_answers = json.loads(fresh.stdout) if fresh.stdout.strip() else []
        for i, name in enumerate(FROM_NAMES):
            served = self.ask(server, "which", {"name": name, "all": True, "from": scope})
            served = served.get("result")
            expected = fresh_answers[i] if i < len(fresh_answers) else None
            if self.dumped(served) != self.dumped(expected):
                self.differ(step, "which -a --from %s %s" % (scope, name), self.dumped(served),
                            self.dumped(expected))
        for method, params, args in self.questions():
            if args is None:
                args = [method, params["name"]]
            response = self.ask(server, method, params)
            result = self.fresh(args + ["--json"])
            if "result" in response:
                served = self.dumped(response["result"])
                # A name not found is exit 1 with the answer printed.
                expected = self.dumped(json.loads(result.stdout)) if result.stdout.strip() \
                    else "exit %d: %s" % (result.returncode, result.stderr.strip())
            else:
                served = "error %s" % response["error"]["code"]
                expected = "error -32001" if result.returncode == 1 and \
                    "not a directory of the path" in result.stderr else \
                    "exit %d: %s" % (result.returncode, result.stdout.strip())
            if served != expected:
                self.differ(step, " ".join(args), served, expected)
        served = self.ask(server, "complete", {"prefix": ""})["result"]["names"]
        listed = self.fresh(["complete"]).stdout.splitlines()
        if served != listed:
            self.differ(step, "complete", served, listed)

    def run(self, steps, deadline):
        self.build_tree()
        server = subprocess.Popen(self.prefix + [self.program] + self.globals + ["serve"],
                                  cwd=self.root, env=self.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            self.compare(server, 0)
            for step in range(1, steps + 1):
                if time.monotonic() > deadline:
                    print("seed %d: out of time at step %d" % (self.seed, step))
                    return step - 1, False
                self.log.extend(self.change())
                self.compare(server, step)
        finally:
            server.stdin.close()
            server.wait()
            for top in PATH_DIRS:
                if os.path.isdir(self.full(top)):
                    os.chmod(self.full(top), 0o755)
        return steps, True


def main():
    args = parse_args()
    deadline = time.monotonic() + args.max_seconds
    work = tempfile.mkdtemp(prefix="kpath-soak-")
    os.chmod(work, 0o755)
    total_steps = 0
    differences = 0
    finished = True
    prefix = []
    try:
        program, env = copy_program(os.path.abspath(args.kpath), os.path.join(work, "bin"))
        prefix = run_as_nobody()
        for seed in [int(s) for s in args.seeds.split(",") if s]:
            soak = Soak(seed, work, program, env, prefix)
            steps, complete = soak.run(args.steps, deadline)
            total_steps += steps
            differences += soak.differences
            finished = finished and complete
            print("seed %d: %d steps, %d differences (%s)" %
                  (seed, steps, soak.differences, " ".join(soak.globals)))
            print("  changes made: %s" % soak.coverage())
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d steps, %d differences%s" % (total_steps, differences,
                                          "" if prefix else " (run without dropping to nobody)"))
    return 0 if differences == 0 and finished else 1


if __name__ == "__main__":
    sys.exit(main())
