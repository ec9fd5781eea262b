// kpath on big and deep real trees: a directory of a hundred thousand
// entries and a tree nested sixty levels deep through package, class and
// private directories give the right answers from the disk and through a
// toolbox cache written for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;

constexpr int kBigDirectoryEntries = 100000;
constexpr int kNestingLevels = 60;

std::string numbered(const char* stem, int i) {
  char name[32];
  snprintf(name, sizeof name, "%s%06d", stem, i);
  return name;
}

void touch(const std::string& file) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << file;
  close(fd);
}

TEST(IntegrationTrees, ADirectoryOfAHundredThousandEntries) {
  bxtest::TempDir t;
  std::string lib = t.makeDir("root/toolbox/lib");
  for (int i = 0; i < kBigDirectoryEntries; ++i) touch(lib + "/" + numbered("f", i) + ".k");
  // Three class definitions among them: the cache must record each.
  for (int i : {0, 50000, 99999}) {
    bxtools::writeFile(lib + "/" + numbered("f", i) + ".k", "classdef " + numbered("f", i) + "\n");
  }
  t.makeFile("lib2/f050000.k");
  t.makeDir("home");
  std::string path = lib + ":" + (t / "lib2");
  std::string last = numbered("f", kBigDirectoryEntries - 1);

  bxtools::RunResult which = runKpath({"which", "-a", "f050000", last, "--path", path}, t / "home");
  EXPECT_EQ(which.exitCode, 0);
  EXPECT_EQ(which.out, lib + "/f050000.k\n" + (t / "lib2/f050000.k\n") + lib + "/" + last + ".k\n");

  std::string cache = t / "big.cache";
  bxtools::RunResult write =
      runKpath({"cache", "write", cache, "--root", t / "root", "--path", path}, t / "home");
  EXPECT_EQ(write.exitCode, 0) << write.err;
  EXPECT_EQ(write.out, "wrote " + cache + ": 1 path directory under " + (t / "root/toolbox") +
                           " (1 cached directory in all), 3 class definitions\n");

  // Through the cache: the same files, and the class definitions it noted.
  std::vector<std::string> cached = {"--cache", cache, "--root", t / "root", "--path", path};
  std::vector<std::string> args = {"which", "-a", "f050000", last};
  args.insert(args.end(), cached.begin(), cached.end());
  bxtools::RunResult viaCache = runKpath(args, t / "home");
  EXPECT_EQ(viaCache.out, which.out);
  EXPECT_EQ(viaCache.err, "");
  args = {"class", "f050000"};
  args.insert(args.end(), cached.begin(), cached.end());
  EXPECT_EQ(runKpath(args, t / "home").out, lib + "/f050000.k\n");
}

// lib/+p0/+p1/.../+p59, each package holding a function g<N>, a class
// directory @C<N> and a private directory.
TEST(IntegrationTrees, ATreeNestedSixtyLevelsDeep) {
  bxtest::TempDir t;
  std::string dir = "root/toolbox/lib";
  std::string qualified;
  for (int level = 0; level < kNestingLevels; ++level) {
    std::string n = std::to_string(level);
    dir += "/+p" + n;
    qualified += "p" + n + ".";
    t.makeFile(dir + "/g" + n + ".k");
    t.makeFile(dir + "/@C" + n + "/C" + n + ".k", "classdef C" + n + "\nend\n");
    t.makeFile(dir + "/@C" + n + "/method" + n + ".k");
    t.makeFile(dir + "/private/h.k");
  }
  t.makeDir("home");
  std::string lib = t / "root/toolbox/lib";
  std::string deepest = t / dir;
  std::string n = std::to_string(kNestingLevels - 1);
  std::vector<std::string> onPath = {"--path", lib};

  struct Query {
    std::vector<std::string> args;
    std::string out;
  };
  std::vector<Query> queries = {
      {{"which", qualified + "g" + n}, deepest + "/g" + n + ".k\n"},
      {{"class", qualified + "C" + n}, deepest + "/@C" + n + "/C" + n + ".k\n"},
      {{"which", qualified + "C" + n}, deepest + "/@C" + n + "/C" + n + ".k\n"},
      {{"ls", deepest}, "g" + n + ".k\n@C" + n + "/\nprivate/\n"},
      {{"ls", "--methods", deepest},
       deepest + "/@C" + n + "/C" + n + ".k\n" + deepest + "/@C" + n + "/method" + n + ".k\n"},
  };
  std::string cache = t / "deep.cache";
  // Without a path the walk reads the whole tree below ROOT/toolbox.
  bxtools::RunResult write = runKpath({"cache", "write", cache, "--root", t / "root"}, t / "home");
  EXPECT_EQ(write.exitCode, 0) << write.err;
  // The top directory and, at every level, a package, a class and a
  // private directory.
  EXPECT_EQ(write.out, "wrote " + cache + ": 1 path directory under " + (t / "root/toolbox") +
                           " (" + std::to_string(1 + 3 * kNestingLevels) +
                           " cached directories in all), " + std::to_string(kNestingLevels) +
                           " class definitions\n");
  for (bool throughCache : {false, true}) {
    for (const Query& q : queries) {
      std::vector<std::string> args = q.args;
      args.insert(args.end(), onPath.begin(), onPath.end());
      if (throughCache) args.insert(args.end(), {"--cache", cache, "--root", t / "root"});
      bxtools::RunResult r = runKpath(args, t / "home");
      EXPECT_EQ(r.exitCode, 0) << q.args[1] << (throughCache ? " (cache)" : "");
      EXPECT_EQ(r.out, q.out) << (throughCache ? "through the cache" : "from the disk");
      EXPECT_EQ(r.err, "");
    }
  }
  bxtools::RunResult check =
      runKpath({"cache", "check", cache, "--root", t / "root", "--path", lib}, t / "home");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

}  // namespace
