// The toolbox cache as a user meets it on real directories: the counts that
// cache write and cache check give for the same file, and the command the
// stale-cache warning gives, which written as shown writes the same cache.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;
using bxtools::RunResult;

// A toolbox with a class (methods, a private directory), a package holding
// a class and a package, a private directory, and a plain subdirectory
// (not cached); and a directory outside the toolbox.
struct Toolbox {
  Toolbox() {
    t.makeFile("root/toolbox/a/f.k");
    t.makeFile("root/toolbox/a/@C/C.k", "classdef C\nend\n");
    t.makeFile("root/toolbox/a/@C/m.k");
    t.makeFile("root/toolbox/a/@C/private/h.k");
    t.makeFile("root/toolbox/a/+p/g.k");
    t.makeFile("root/toolbox/a/+p/@D/D.k", "classdef D\nend\n");
    t.makeFile("root/toolbox/a/+p/+q/r.k");
    t.makeFile("root/toolbox/a/private/s.k");
    t.makeFile("root/toolbox/a/plain/u.k");
    t.makeFile("root/toolbox/b/v.k");
    t.makeFile("root/toolbox/unused/w.k");
    t.makeFile("lib/x.k");
    path = (t / "root/toolbox/a") + ":" + (t / "lib") + ":" + (t / "root/toolbox/b");
  }
  bxtest::TempDir t;
  std::string path;
};

std::string withoutDate(const std::string& cache) {
  return std::regex_replace(cache, std::regex("date=\"[^\"]*\""), "date=\"\"");
}

TEST(KpathCacheCounts, WriteAndCheckNameTheSameNumberOfCachedDirectories) {
  Toolbox box;
  std::string file = box.t / "tb.cache";
  RunResult written = runKpath(
      {"cache", "write", file, "--root", box.t / "root", "--path", box.path, "--ext", "k,m"},
      box.t.path());
  ASSERT_EQ(written.exitCode, 0) << written.err;
  // a, @C, @C/private, +p, +p/@D, +p/+q, private; and b.
  EXPECT_EQ(written.out, "wrote " + file + ": 2 path directories under " +
                             (box.t / "root/toolbox") +
                             " (8 cached directories in all), 2 class definitions\n");
  RunResult checked = runKpath(
      {"cache", "check", file, "--root", box.t / "root", "--path", box.path, "--ext", "k,m"},
      box.t.path());
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_EQ(checked.out.substr(0, checked.out.find('\n') + 1),
            "loaded " + file +
                ": 8 cached directories in all (path directories with their class, package and "
                "private directories)\n");
  RunResult json = runKpath({"cache", "write", "--json", file, "--root", box.t / "root", "--path",
                             box.path, "--ext", "k,m"},
                            box.t.path());
  EXPECT_NE(json.out.find("\"directories\": 2"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"cached_directories\": 8"), std::string::npos) << json.out;
}

TEST(KpathCacheStale, TheRebuildCommandWritesTheCacheThatWasUsed) {
  Toolbox box;
  std::string file = box.t / "tb.cache";
  std::vector<std::string> where = {"--root", box.t / "root", "--path", box.path, "--ext", "k,m"};
  std::vector<std::string> write = {"cache", "write", file};
  write.insert(write.end(), where.begin(), where.end());
  ASSERT_EQ(runKpath(write, box.t.path()).exitCode, 0);
  std::string first = withoutDate(bxtools::readFile(file));
  // A directory changed after the cache was written, a second later at
  // least (the stamps have a resolution of one second).
  sleep(1);
  box.t.makeFile("root/toolbox/b/new.k");
  ASSERT_EQ(utimes((box.t / "root/toolbox/b").c_str(), nullptr), 0);
  std::vector<std::string> which = {"--cache", file, "which", "v"};
  which.insert(which.end(), where.begin(), where.end());
  RunResult stale = runKpath(which, box.t.path());
  EXPECT_EQ(stale.out, box.t / "root/toolbox/b/v.k\n");
  std::string marker = "rebuild it with: ";
  size_t at = stale.err.find(marker);
  ASSERT_NE(at, std::string::npos) << stale.err;
  std::string command = stale.err.substr(at + marker.size());
  command.erase(command.find('\n'));
  EXPECT_EQ(command, "kpath cache write " + file + " --root " + (box.t / "root") + " --path " +
                         (box.t / "root/toolbox/a") + ":" + (box.t / "root/toolbox/b") +
                         " --ext k,m");
  // Run as told (from elsewhere), it writes the same cache with the new
  // file, and the stale warning is gone.
  box.t.makeDir("elsewhere");
  RunResult rebuilt = bxtools::runShell("\"$kpath\"" + command.substr(std::string("kpath").size()),
                                        box.t / "elsewhere");
  ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
  std::string second = withoutDate(bxtools::readFile(file));
  std::string expected = first;
  size_t v = expected.find("<N name=\"v.k\"/>");
  ASSERT_NE(v, std::string::npos) << first;
  size_t lineStart = expected.rfind('\n', v) + 1;
  expected.insert(lineStart, expected.substr(lineStart, v - lineStart) + "<N name=\"new.k\"/>\n");
  EXPECT_EQ(second, expected);
  EXPECT_EQ(runKpath(which, box.t.path()).err, "");
}

TEST(KpathCacheStale, NamesThatAShellWouldSplitAreQuotedInTheRebuildCommand) {
  bxtest::TempDir t;
  t.makeFile("my root/toolbox/it's/f.k");
  std::string file = t / "a cache";
  std::string dir = t / "my root/toolbox/it's";
  std::vector<std::string> where = {"--root", t / "my root", "--path", dir};
  std::vector<std::string> write = {"cache", "write", file};
  write.insert(write.end(), where.begin(), where.end());
  ASSERT_EQ(runKpath(write, t.path()).exitCode, 0);
  sleep(1);
  t.makeFile("my root/toolbox/it's/g.k");
  ASSERT_EQ(utimes(dir.c_str(), nullptr), 0);
  std::vector<std::string> which = {"--cache", file, "which", "f"};
  which.insert(which.end(), where.begin(), where.end());
  RunResult stale = runKpath(which, t.path());
  std::string quotedDir = "'" + t.path() + "/my root/toolbox/it'\\''s'";
  EXPECT_NE(stale.err.find("rebuild it with: kpath cache write '" + file + "' --root '" + t.path() +
                           "/my root' --path " + quotedDir + "\n"),
            std::string::npos)
      << stale.err;
}

}  // namespace
