// Big and deep real trees through the library and the POSIX host: every
// directory is listed once, and names at the far end of each tree are found
// with their bytes as they are on disk. Time and memory on such trees are
// measured by posix_host_big_trees.py, not here.
#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

std::vector<std::string> listedDirs;
char* countingReadDirectory(kpPath path, const char* dir, unsigned short** attributes) {
  listedDirs.push_back(dir);
  return kpPosixReadDirectory(path, dir, attributes);
}

// A 255-byte file name holding Latin-1 letters, which are not UTF-8.
std::string longLatin1Name(int i) {
  std::string head = "\xe9t\xe9_" + std::to_string(i) + "_\xe8";
  return head + std::string(255 - head.size() - 2, 'n') + ".k";
}

class BigTrees : public ::testing::Test {
 protected:
  void SetUp() override {
    bxtools::installAdapter();
    kpSetDefaultIOFcnsNew(countingReadDirectory, nullptr, nullptr, nullptr, nullptr,
                          kpPosixChangeDirectory);
    cwd_.reset(new bxtest::ScopedChdir(t_.makeDir("cwd")));
    path_ = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
    ASSERT_NE(path_, nullptr);
    listedDirs.clear();
    bxtools::collectedMessages().clear();
  }

  bxtest::TempDir t_;
  std::unique_ptr<bxtest::ScopedChdir> cwd_;
  kpPath path_;
};

TEST_F(BigTrees, SixtyNestedPackagesWithClassesAndPrivateDirectoriesAreEachReadOnce) {
  const int levels = 60;
  std::string dir = "deep";
  std::string package;
  std::vector<std::string> expected = {t_ / "deep"};
  for (int level = 1; level <= levels; ++level) {
    std::string p = "p" + std::to_string(level);
    dir += "/+" + p;
    package += (level > 1 ? "/" : "") + p;
    std::string cls = "@C" + std::to_string(level);
    t_.makeFile(dir + "/" + cls + "/m.k");
    t_.makeFile(dir + "/private/h.k");
    t_.makeFile(dir + "/f.k");
    t_.makeFile(dir + "/" + longLatin1Name(level));
    // Listings are in byte order: "+p..." before "@C...", then "private".
    expected.push_back(t_ / dir);
  }
  t_.makeFile(dir + "/bottom.k");
  ASSERT_EQ(kpGetDirType(kpAddDir(path_, (t_ / "deep").c_str(), kpAddAtEnd)), kpDirPath);
  // Depth first: each package's own package is read before its class and
  // private directories.
  std::vector<std::string> order;
  for (size_t i = 0; i < expected.size(); ++i) order.push_back(expected[i]);
  for (int level = levels; level >= 1; --level) {
    order.push_back(expected[level] + "/@C" + std::to_string(level));
    order.push_back(expected[level] + "/private");
  }
  EXPECT_EQ(listedDirs, order);
  EXPECT_EQ(bxtools::collectedMessages(), std::vector<std::string>{});
  EXPECT_EQ(bxtools::firstVisible(path_, package + "/bottom"), t_ / (dir + "/bottom.k"));
  EXPECT_EQ(bxtools::firstVisible(path_, package + "/C60/m"), t_ / (dir + "/@C60/m.k"));
  std::string longName = longLatin1Name(levels);
  EXPECT_EQ(bxtools::firstVisible(path_, package + "/" + longName.substr(0, longName.size() - 2)),
            t_ / (dir + "/" + longName));
}

TEST_F(BigTrees, ADirectoryOfAHundredThousandEntriesIsListedOnceAndAnswersForAll) {
  const int files = 100000;
  std::string flat = t_.makeDir("flat");
  for (int i = 0; i < files; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/fn_%06d.k", (i * 7919) % files);  // not in name order
    FILE* f = fopen((flat + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  t_.makeFile("flat/" + longLatin1Name(0));
  ASSERT_EQ(kpGetDirType(kpAddDir(path_, flat.c_str(), kpAddAtEnd)), kpDirPath);
  EXPECT_EQ(listedDirs, std::vector<std::string>{flat});
  for (const char* name : {"fn_000000", "fn_050000", "fn_099999"}) {
    EXPECT_EQ(bxtools::firstVisible(path_, name), flat + "/" + name + ".k");
  }
  std::string longName = longLatin1Name(0);
  EXPECT_EQ(bxtools::firstVisible(path_, longName.substr(0, longName.size() - 2)),
            flat + "/" + longName);
  EXPECT_EQ(bxtools::firstVisible(path_, "fn_100000"), "");
}

}  // namespace
