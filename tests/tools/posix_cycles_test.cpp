// Links that lead back into a directory being read: the library reads
// class, package and private directories recursively by name, so the POSIX
// host leaves such links out of its listings and reports each once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::collectedMessages;

std::vector<std::string> listedDirs;
char* countingReadDirectory(kpPath path, const char* dir, unsigned short** attributes) {
  listedDirs.push_back(dir);
  return kpPosixReadDirectory(path, dir, attributes);
}

std::string skipped(const std::string& link) {
  return "warning: " + link + " is a link to a directory already being read; skipped";
}

class LinkCycles : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(60);  // a cycle that is followed would never end: fail instead
    bxtools::installAdapter();
    kpSetDefaultIOFcnsNew(countingReadDirectory, nullptr, nullptr, nullptr, nullptr,
                          kpPosixChangeDirectory);
    cwd_.reset(new bxtest::ScopedChdir(t_.makeDir("cwd")));
    path_ = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
    ASSERT_NE(path_, nullptr);
    listedDirs.clear();
    collectedMessages().clear();
  }
  void TearDown() override { alarm(0); }
  void link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), (t_ / name).c_str()), 0) << name;
  }
  kpDir add(const std::string& dir) { return kpAddDir(path_, (t_ / dir).c_str(), kpAddAtEnd); }
  std::vector<std::string> under(const std::vector<std::string>& names) {
    std::vector<std::string> full;
    for (const std::string& n : names) full.push_back(t_ / n);
    return full;
  }

  bxtest::TempDir t_;
  std::unique_ptr<bxtest::ScopedChdir> cwd_;
  kpPath path_;
};

struct CycleCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // target, name under t
  std::vector<std::string> read;      // directories listed, in order (p/+pkg is in every tree)
  std::vector<std::string> reported;  // links reported
};

TEST_F(LinkCycles, ALinkToADirectoryBeingReadIsSkippedAndReportedOnce) {
  const CycleCase cases[] = {
      {"two package links to the directory itself",
       {{".", "p/+a"}, {".", "p/+b"}},
       {"p", "p/+pkg"},
       {"p/+a", "p/+b"}},
      {"a class link inside a package to the path directory",
       {{"..", "p/+pkg/@c"}},
       {"p", "p/+pkg"},
       {"p/+pkg/@c"}},
      {"a private link to the directory", {{".", "p/private"}}, {"p", "p/+pkg"}, {"p/private"}},
      {"links inside a package to it and to the path directory",
       {{".", "p/+pkg/+self"}, {"..", "p/+pkg/+up"}},
       {"p", "p/+pkg"},
       {"p/+pkg/+self", "p/+pkg/+up"}},
      // The directory above the path directory is not being read: reading
      // it ends with its own entries ("p" is an ordinary subdirectory).
      {"a class link to the directory above the path directory",
       {{"..", "p/@c"}, {"../..", "p/+pkg/+top"}},
       {"p", "p/+pkg", "p/+pkg/+top", "p/@c"},
       {}},
  };
  int number = 0;
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string root = "case" + std::to_string(++number) + "/";  // a tree of its own
    t_.makeDir(root + "p/+pkg");
    t_.makeFile(root + "p/f.k");
    for (const auto& l : c.links) link(l.first, root + l.second);
    listedDirs.clear();
    collectedMessages().clear();
    kpDir dir = add(root + "p");
    std::vector<std::string> read, expected;
    for (const std::string& r : c.read) read.push_back(t_ / (root + r));
    for (const std::string& r : c.reported) expected.push_back(skipped(t_ / (root + r)));
    EXPECT_EQ(listedDirs, read);
    EXPECT_EQ(collectedMessages(), expected);
    EXPECT_EQ(bxtools::firstVisible(path_, "f"), t_ / (root + "p/f.k"));
    // Read again: the same directories, no second report.
    listedDirs.clear();
    collectedMessages().clear();
    kpRefreshAllDirectories(path_, kpRefreshForce);
    EXPECT_EQ(collectedMessages(), std::vector<std::string>{});
    EXPECT_EQ(listedDirs.size(), read.size() + 1);  // the current directory as well
    kpRemoveDir(dir);
  }
}

TEST_F(LinkCycles, ACycleThroughTwoPathDirectoriesIsCutInEach) {
  t_.makeFile("a/fa.k");
  t_.makeFile("b/fb.k");
  link("../b", "a/+x");
  link("../a", "b/+y");
  add("a");
  add("b");
  EXPECT_EQ(listedDirs, under({"a", "a/+x", "b", "b/+y"}));
  EXPECT_EQ(collectedMessages(),
            (std::vector<std::string>{skipped(t_ / "a/+x/+y"), skipped(t_ / "b/+y/+x")}));
  EXPECT_EQ(bxtools::firstVisible(path_, "x/fb"), t_ / "a/+x/fb.k");
  EXPECT_EQ(bxtools::firstVisible(path_, "y/fa"), t_ / "b/+y/fa.k");
}

TEST_F(LinkCycles, ALinkToAPackageElsewhereIsReadAndItsWayBackIsCut) {
  t_.makeFile("shared/+geo/distance.k");
  link("..", "shared/+geo/+back");  // leads to shared, which holds +geo again
  t_.makeDir("p");
  link("../shared/+geo", "p/+geo");
  add("p");
  EXPECT_EQ(bxtools::firstVisible(path_, "geo/distance"), t_ / "p/+geo/distance.k");
  // shared is no ancestor of p/+geo by name, so it is read once more, and
  // the link is cut where it would lead into itself.
  EXPECT_EQ(listedDirs, under({"p", "p/+geo", "p/+geo/+back", "p/+geo/+back/+geo"}));
  EXPECT_EQ(collectedMessages(), std::vector<std::string>{skipped(t_ / "p/+geo/+back/+geo/+back")});
}

// Every level of a deep package tree links back to itself and to its
// parent: still one listing per directory, one report per link.
TEST_F(LinkCycles, ADeepTreeFullOfLinksBackIsReadOnceWithOneReportPerLink) {
  const int levels = 60;
  std::string dir = "deep";
  std::vector<std::string> read = {t_ / dir}, reported;
  for (int level = 1; level <= levels; ++level) {
    dir += "/+p" + std::to_string(level);
    t_.makeFile(dir + "/f.k");
    link(".", dir + "/+self");
    link("..", dir + "/@back");
    read.push_back(t_ / dir);
  }
  add("deep");
  EXPECT_EQ(listedDirs, read);
  // Each listing reports its own two links before the library goes deeper.
  for (int level = 1; level <= levels; ++level) {
    reported.push_back(skipped(read[level] + "/+self"));
    reported.push_back(skipped(read[level] + "/@back"));
  }
  EXPECT_EQ(collectedMessages(), reported);
}

TEST_F(LinkCycles, APlainLinkOrASpecialLinkToAFileIsListedAsBefore) {
  t_.makeFile("p/f.k");
  link(".", "p/plain");  // plain subdirectories are never read
  link("f.k", "p/+notdir");
  std::vector<bxtools::Listed> expected = {{"+notdir", KP_POSIX_ATTR_FILE},
                                           {"f.k", KP_POSIX_ATTR_FILE},
                                           {"plain", KP_POSIX_ATTR_DIRECTORY}};
  EXPECT_EQ(bxtools::listDirectory(t_ / "p"), expected);
  EXPECT_EQ(collectedMessages(), std::vector<std::string>{});
}

}  // namespace
