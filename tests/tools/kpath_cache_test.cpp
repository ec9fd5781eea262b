// kpath and the toolbox cache on real files: a cache that cannot be loaded,
// a stale one, a cache write that fails or meets a link, a FIFO or a
// directory, and the toolbox walk that stays inside ROOT.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json_parse.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;
using bxtools::runShell;

// A tree root/toolbox/t/f.k and root/home, with a cache written for it.
struct CachedTree {
  // Must stay the first member: members are initialised in the order of declaration, and the three
  // paths below are built from t.
  bxtest::TempDir t;
  std::string root = t / "root";
  std::string cache = t / "tb.cache";
  std::string pathList = t / "root/toolbox/t";
  CachedTree() {
    t.makeFile("root/toolbox/t/f.k", "function f\nend\n");
    t.makeDir("root/home");
    bxtools::RunResult w =
        runKpath({"cache", "write", cache, "--root", root}, root, {{"KPATH", pathList}});
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. A failed write is therefore reported, but the test goes on.
    EXPECT_EQ(w.exitCode, 0) << w.err;
  }
  // Asks for a name through the given cache file, with the same root and path the cache was
  // written for. Tests pass a broken or stale file here and compare the answer with the one from
  // the disk.
  bxtools::RunResult which(const std::string& cacheFile, const std::string& name = "f") {
    return runKpath({"--cache", cacheFile, "--root", root, "which", name}, root + "/home",
                    {{"KPATH", pathList}});
  }
};

// --cache is an optimisation: whatever is wrong with the file, one warning
// names it and the cause, the answer comes from the disk and the exit
// status is the command's own.
TEST(KpathCacheLoad, ACacheThatCannotBeLoadedIsOneWarningAndTheDiskAnswers) {
  CachedTree tree;
  std::string good = bxtools::readFile(tree.cache);
  struct Case {
    const char* what;
    // The case named "missing" runs just "true", so the file is never created.
    std::string make;  // shell commands creating $c
    std::string cause;
  };
  std::vector<Case> cases = {
      {"missing", "true", "No such file or directory"},
      {"cut off", "head -c 60 '" + tree.cache + "' > \"$c\"", "Encountered unexpected end-of-file"},
      {"junk", "echo junk > \"$c\"", "Encountered unexpected end-of-file"},
      {"a directory", "mkdir \"$c\"", "is a directory"},
      {"a FIFO", "mkfifo \"$c\"", "not a regular file"},
  };
  for (const Case& c : cases) {
    // The index of the case, taken from its address, gives each case a file of its own: c-0, c-1
    // and so on. This works only while c is a reference into cases; a copy would have an unrelated
    // address.
    std::string file = tree.t / (std::string("c-") + std::to_string(&c - &cases[0]));
    ASSERT_EQ(runShell("c='" + file + "'; " + c.make).exitCode, 0) << c.what;
    bxtools::RunResult r = tree.which(file);
    EXPECT_EQ(r.exitCode, 0) << c.what;
    EXPECT_EQ(r.out, tree.pathList + "/f.k\n") << c.what;
    // The whole of stderr is compared, so a second warning would fail. The condition picks the two
    // causes that begin with 'E' and end with 'e', "Encountered unexpected end-of-file", whose
    // message goes on with a line number and the activity. Both letters are needed: "not a regular
    // file" also ends with 'e' but has no such addition.
    EXPECT_EQ(r.err, "kpath: warning: cache " + file + " not used: " + c.cause +
                         (c.cause.back() == 'e' && c.cause[0] == 'E' ? " (line 2) while loading "
                                                                       "toolbox cache"
                                                                     : "") +
                         "; answering from the disk\n")
        << c.what;
    // Not found stays exit 1 through a broken cache too.
    EXPECT_EQ(tree.which(file, "nosuch").exitCode, 1) << c.what;
  }
  // The cut-off case is made from the first bytes of this cache, so an empty one would make that
  // case pointless.
  EXPECT_EQ(good.empty(), false);
}

TEST(KpathCacheLoad, AFifoGivenAsTheCacheDoesNotBlock) {
  CachedTree tree;
  std::string fifo = tree.t / "fifo.cache";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Opening a FIFO for reading waits for a writer, and there is none here. With timeout, a blocked
  // kpath ends with a status other than 0 after ten seconds and fails the test instead of hanging
  // it.
  bxtools::RunResult r = runShell("timeout 10 \"$kpath\" --cache '" + fifo + "' --root '" +
                                      tree.root + "' --path '" + tree.pathList + "' which f",
                                  tree.root + "/home");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  bxtools::RunResult check = runShell("timeout 10 \"$kpath\" cache check '" + fifo + "' --root '" +
                                      tree.root + "' --path '" + tree.pathList + "'");
  // For which the cache is only a help, so a bad one costs a warning; for cache check it is the
  // subject itself, so the same FIFO is an error with exit status 1.
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.err.find("kpath: error: cache check: " + fifo + ": not a regular file"),
            std::string::npos)
      << check.err;
}

TEST(KpathCacheLoad, AnswersThroughAStaleCacheWarnOnceAndSayHowToRebuild) {
  CachedTree tree;
  // The control: before the tree changes, the same question gives no warning, so the one below
  // comes from the change.
  EXPECT_EQ(tree.which(tree.cache).err, "");
  // A new entry changes the directory itself, which is what the cache is then reported to be older
  // than.
  tree.t.makeFile("root/toolbox/t/g.k");
  bxtools::RunResult r = tree.which(tree.cache);
  EXPECT_EQ(r.exitCode, 0);
  // An exact comparison of all of stderr: one warning, naming the cache and the directory, with
  // the full command to rebuild it.
  EXPECT_EQ(r.err, "kpath: warning: cache " + tree.cache + " is older than " + tree.pathList +
                       "; answers may be stale; rebuild it with: kpath cache write " + tree.cache +
                       " --root " + tree.root + " --path " + tree.pathList + "\n");
  // Rebuilt, the warning goes.
  ASSERT_EQ(runKpath({"cache", "write", tree.cache, "--root", tree.root}, tree.root,
                     {{"KPATH", tree.pathList}})
                .exitCode,
            0);
  // g was added after the first cache was written, so this lookup goes through the rebuilt one and
  // must be silent.
  EXPECT_EQ(tree.which(tree.cache, "g").err, "");
}

TEST(KpathCacheCheck, ErrorsGoToStderrAndTheCheckFails) {
  CachedTree tree;
  std::string junk = tree.t.makeFile("junk.cache", "junk\n");
  bxtools::RunResult r = runKpath({"cache", "check", junk, "--root", tree.root}, tree.root,
                                  {{"KPATH", tree.pathList}});
  EXPECT_EQ(r.exitCode, 1);
  // Errors belong on stderr alone; stdout may hold other text but not the word error.
  EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("kpath: error: cache check: "), std::string::npos) << r.err;
}

// ---- cache write

TEST(KpathCacheWrite, NeverWritesThroughALinkNorIntoAFifoOrADirectory) {
  // Each case puts something other than a regular file at the target and expects a refusal that
  // leaves it as it was. The victim file stands behind the first link, and its contents show
  // whether anything was written through it.
  CachedTree tree;
  std::string victim = tree.t.makeFile("victim", "keep me\n");
  struct Case {
    const char* what;
    std::string make;
    std::string error;
  };
  std::vector<Case> cases = {
      {"a link", "ln -s '" + victim + "' \"$c\"", "is a symbolic link; not written through it"},
      {"a dangling link", "ln -s '" + (tree.t / "nowhere") + "' \"$c\"",
       "is a symbolic link; not written through it"},
      {"a FIFO", "mkfifo \"$c\"", "not a regular file"},
      {"a directory", "mkdir \"$c\"", "is a directory"},
  };
  for (const Case& c : cases) {
    std::string target = tree.t / (std::string("w-") + std::to_string(&c - &cases[0]));
    ASSERT_EQ(runShell("c='" + target + "'; " + c.make).exitCode, 0) << c.what;
    // The timeout matters for the FIFO, where opening for writing would wait for a reader that
    // never comes.
    bxtools::RunResult r = runShell("timeout 10 \"$kpath\" cache write '" + target + "' --root '" +
                                    tree.root + "' --path '" + tree.pathList + "'");
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, "kpath: error: cache write: " + target + ": " + c.error + "\n") << c.what;
  }
  EXPECT_EQ(bxtools::readFile(victim), "keep me\n");
  // Writing through the dangling link would have created its target, so the target must still be
  // absent.
  EXPECT_NE(access((tree.t / "nowhere").c_str(), F_OK), 0);
}

// Lists a directory by name, without "." and ".." and other names that begin with a dot. The names
// are sorted because readdir() promises no order. A directory that cannot be opened gives an empty
// list, which fails the comparisons made here.
std::vector<std::string> entriesOf(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A name the cache file cannot hold (a double quote or the byte 0xFF ends
// a name in it, a backslash reads back as '/') in a file or a directory
// under the toolbox: the library refuses to write the cache, kpath says so
// naming the file and exits 1, and the good cache stays with nothing left
// beside it.
TEST(KpathCacheWrite, ANameTheCacheCannotHoldLeavesTheOldOneInPlace) {
  CachedTree tree;
  std::string good = bxtools::readFile(tree.cache);
  const std::string expected = "kpath: error: cache write: cannot write " + tree.cache +
                               ": a name in the toolbox holds a double quote, a backslash or "
                               "the byte 0xFF, which a cache file cannot hold\n";
  // The three bytes appear in plain files, in a package, in a class directory, in a package inside
  // a package and in a plain subdirectory, so the refusal is tested at each kind of place and not
  // only for files directly on the path.
  for (const char* odd : {"odd\xFFname.k", "say\"hi\".k", "back\\slash.k", "+pkg\xFF/p.k",
                          "@Cls\"/Cls.k", "+a/+b\\c/x.k", "plain\\dir/x.k"}) {
    SCOPED_TRACE(odd);
    tree.t.makeFile(std::string("root/toolbox/t/") + odd);
    // With --json the exit status and stderr must be the same as without it; only stdout differs,
    // where the result says that nothing was written.
    for (bool json : {false, true}) {
      std::vector<std::string> args = {"cache", "write", tree.cache, "--root", tree.root};
      if (json) args.push_back("--json");
      bxtools::RunResult r = runKpath(args, tree.root, {{"KPATH", tree.pathList}});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, expected);
      if (json) {
        bxtools::JsonValue v;
        std::string error;
        ASSERT_TRUE(bxtools::parseJson(r.out, v, error)) << error << r.out;
        EXPECT_FALSE(v["written"].boolean);
      } else {
        EXPECT_EQ(r.out, "");
      }
    }
    // The old cache must be intact byte for byte, the listing shows no temporary file left beside
    // it, and the lookup shows that it still answers.
    EXPECT_EQ(bxtools::readFile(tree.cache), good);
    EXPECT_EQ(entriesOf(tree.t.path()), (std::vector<std::string>{"root", "tb.cache"}));
    EXPECT_EQ(tree.which(tree.cache).out, tree.pathList + "/f.k\n");
    // Removes the first component of the odd name, so that it cannot cause the refusal of the next
    // one. For "+a/+b\c/x.k" that is "+a" with all below it; a name without a slash is taken
    // whole, since find() then gives npos. The single quotes keep the shell from interpreting the
    // quote and the backslash.
    ASSERT_EQ(runShell("rm -r '" + tree.t.path() + "/root/toolbox/t/" +
                       std::string(odd).substr(0, std::string(odd).find('/')) + "'")
                  .exitCode,
              0);
  }

  // Without the odd names the new cache replaces the old, and nothing else
  // is left beside it.
  tree.t.makeFile("root/toolbox/t/g.k");
  bxtools::RunResult r = runKpath({"cache", "write", tree.cache, "--root", tree.root}, tree.root,
                                  {{"KPATH", tree.pathList}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The added g.k must show up as a difference from the old cache, otherwise a write that did
  // nothing would pass.
  EXPECT_NE(bxtools::readFile(tree.cache), good);
  EXPECT_EQ(entriesOf(tree.t.path()), (std::vector<std::string>{"root", "tb.cache"}));
  EXPECT_EQ(tree.which(tree.cache, "g").out, tree.pathList + "/g.k\n");
}

TEST(KpathCacheWrite, TheFileIsMode0644WhateverTheUmaskAllows) {
  CachedTree tree;
  std::string target = tree.t / "open.cache";
  // With umask 0 no permission bit is masked, so the mode seen below is the one kpath asked for; a
  // file created with 0666 would show as 0666.
  bxtools::RunResult r = runShell("umask 0; \"$kpath\" cache write '" + target + "' --root '" +
                                  tree.root + "' --path '" + tree.pathList + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(KpathCacheWrite, AFailedWriteSaysWhatFailedAndExitsOne) {
  CachedTree tree;
  std::string missingDir = tree.t / "no/such/dir/x.cache";
  bxtools::RunResult r = runKpath({"cache", "write", missingDir, "--root", tree.root}, tree.root,
                                  {{"KPATH", tree.pathList}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  // The message names both the cache file and the directory that is missing, followed by the
  // system's reason.
  EXPECT_EQ(r.err, "kpath: error: cache write: cannot write " + missingDir + ": " +
                       (tree.t / "no/such/dir") + ": No such file or directory\n");

  bxtools::RunResult json = runKpath({"cache", "write", "--json", missingDir, "--root", tree.root},
                                     tree.root, {{"KPATH", tree.pathList}});
  EXPECT_EQ(json.exitCode, 1);
  bxtools::JsonValue v;
  std::string error;
  ASSERT_TRUE(bxtools::parseJson(json.out, v, error)) << error << json.out;
  EXPECT_FALSE(v["written"].boolean);
  // The JSON field holds just the directory and the reason, without the "cannot write" part that
  // stderr has.
  EXPECT_EQ(v["error"].text, (tree.t / "no/such/dir") + ": No such file or directory");

  // The rest needs a user whom permission bits bind, as they do not stop root. The skip ends the
  // test here, after the checks above have run.
  if (!bxtools::canDropPrivileges()) GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
  // Lets the other user enter the temporary directory, so that the only obstacle is the locked one
  // inside it.
  ASSERT_EQ(chmod(tree.t.path().c_str(), 0755), 0);
  std::string locked = tree.t.makeDir("locked");
  // Mode 0555 allows listing and entering but not creating a file, so the write fails with
  // "Permission denied".
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  bxtools::RunResult denied =
      runShell(bxtools::kpathAsNobody() + " cache write '" + locked + "/x.cache' --root '" +
                   tree.root + "' --path '" + tree.pathList + "'",
               tree.t.path());
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_EQ(denied.err, "kpath: error: cache write: cannot write " + locked +
                            "/x.cache: " + locked + ": Permission denied\n");
}

TEST(KpathCacheWrite, WhenEveryWriteFailsTheCommandFailsAndNoCacheLoads) {
  CachedTree tree;
  // Failing writes are injected with strace, so the test is skipped where it cannot be run.
  if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer runtime's own writes fail too and it takes over the exit.
  GTEST_SKIP() << "every write() failing also breaks the address sanitizer's runtime";
#endif
  std::string target = tree.t / "full.cache";
  // Every write() fails as on a full disk: the cache file's, and also the
  // messages', so only the exit status and the file tell.
  bxtools::RunResult r = runShell(
      "strace -f -o /dev/null -e trace=write -e inject=write:error=ENOSPC \"$kpath\" cache write "
      "'" +
      target + "' --root '" + tree.root + "' --path '" + tree.pathList + "'");
  // strace passes on the exit status of the command it traced, so this is kpath's own.
  EXPECT_EQ(r.exitCode, 1);
  bxtools::RunResult load = tree.which(target);
  // Either outcome is fine, no file at all or a partial one, as both make the lookup warn; silence
  // would mean that a bad cache was accepted.
  EXPECT_NE(load.err, "") << "a cut-off cache must not load";
}

// ---- the toolbox walk of cache write without a path

TEST(KpathCacheWrite, TheToolboxWalkStaysInsideRootAndReportsWhatItSkipped) {
  bxtest::TempDir t;
  t.makeFile("root/toolbox/a/f.k");
  t.makeFile("outside/o/g.k");
  // Three links for the walk to meet: out leads outside the toolbox, loop leads back to the
  // toolbox above it, and b is a second name for a. Following loop would lead the walk round in
  // circles.
  ASSERT_EQ(symlink((t / "outside").c_str(), (t / "root/toolbox/a/out").c_str()), 0);
  ASSERT_EQ(symlink((t / "root/toolbox").c_str(), (t / "root/toolbox/a/loop").c_str()), 0);
  ASSERT_EQ(symlink((t / "root/toolbox/a").c_str(), (t / "root/toolbox/b").c_str()), 0);
  std::string cache = t / "tb.cache";
  bxtools::RunResult r =
      runKpath({"cache", "write", "--json", cache, "--root", t / "root"}, t.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The full text is compared, so the order counts as well: the links inside a in order of name,
  // loop before out, and then b.
  EXPECT_EQ(r.err, "kpath: warning: skipped " + (t / "root/toolbox/a/loop") +
                       ": a link to a directory already read\n"
                       "kpath: warning: skipped " +
                       (t / "root/toolbox/a/out") + ": a link to " + (t / "outside") +
                       ", outside " + (t / "root/toolbox") +
                       "\n"
                       "kpath: warning: skipped " +
                       (t / "root/toolbox/b") + ": a link to a directory already read\n");
  bxtools::JsonValue v;
  std::string error;
  ASSERT_TRUE(bxtools::parseJson(r.out, v, error)) << error;
  // Only a is counted; b would make it two if the link were taken for a directory of its own.
  EXPECT_EQ(v["directories"].number, 1);
  std::string written = bxtools::readFile(cache);
  // g.k lies only in the outside tree, so its name in the cache would show that out had been
  // followed; f.k shows that a itself was read.
  EXPECT_EQ(written.find("g.k"), std::string::npos) << written;
  EXPECT_NE(written.find("f.k"), std::string::npos) << written;
}

}  // namespace
