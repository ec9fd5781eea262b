// Live paths against fresh paths over random histories of changes on real
// directories: files, class, package and private directories made, removed,
// renamed, replaced and exchanged, links pointed elsewhere, several changes
// between two answers or one. After every step the live path, refreshed,
// must hold what a path built afresh holds.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "posix_live_support.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

constexpr int kStepsPerSeed = 150;
constexpr int kMaxChangesPerStep = 4;
const char* const kPathDirs[] = {"lib", "base"};
// Names the changes pick from: plain files of both extensions, special
// directories of every kind, and plain subdirectories.
const char* const kFiles[] = {"a.k", "b.p", "Foo.k", "foo.k", "x.lock", "#a.k#"};
const char* const kDirs[] = {"@C", "@D", "+p", "+q", "private", "sub"};

class History {
 public:
  History(const std::string& root, unsigned seed) : root_(root), rng_(seed) {
    for (const char* d : kPathDirs) mkdir((root_ + "/" + d).c_str(), 0755);
    mkdir((root_ + "/out").c_str(), 0755);
  }

  // One random change; returns what it did, for the failure message.
  std::string change() {
    std::string dir = randomDir();
    switch (pick(7)) {
      case 0:
      case 1:
        return makeFile(dir + "/" + kFiles[pick(6)]);
      case 2:
        return run("mkdir -p '" + dir + "/" + kDirs[pick(6)] + "'");
      case 3:
        return run("rm -rf '" + dir + "/" + kDirs[pick(6)] + "' '" + dir + "/" + kFiles[pick(6)] +
                   "'");
      case 4:
        return run("mv -T '" + dir + "/" + kDirs[pick(6)] + "' '" + randomDir() + "/" +
                   kDirs[pick(6)] + "' 2>/dev/null || true");
      case 5: {
        std::string a = dir + "/" + kDirs[pick(4)];
        std::string b = randomDir() + "/" + kDirs[pick(4)];
        if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
          return "exchange " + a + " " + b;
        }
        return "exchange refused";
      }
      default: {
        // A special directory that is a link, pointed elsewhere.
        std::string target = root_ + "/out/t" + std::to_string(pick(3));
        mkdir(target.c_str(), 0755);
        makeFile(target + "/" + kFiles[pick(4)]);
        return run("ln -sfn '" + target + "' '" + dir + "/@L'");
      }
    }
  }

  std::vector<std::string> pathDirs() const {
    std::vector<std::string> dirs;
    for (const char* d : kPathDirs) dirs.push_back(root_ + "/" + d);
    return dirs;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  // A path directory or a special directory one or two levels inside one.
  std::string randomDir() {
    std::string dir = root_ + "/" + kPathDirs[pick(2)];
    for (int depth = pick(3); depth > 0; --depth) {
      std::string inside = dir + "/" + kDirs[pick(5)];
      struct stat st;
      if (stat(inside.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
      dir = inside;
    }
    return dir;
  }

  std::string makeFile(const std::string& name) {
    int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    return "touch " + name;
  }

  std::string run(const std::string& command) {
    if (system(command.c_str()) != 0) return command + " (failed)";
    return command;
  }

  std::string root_;
  std::mt19937 rng_;
};

class LiveRandom : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    bxtools::installAdapter();
    cwd_.reset(new bxtest::ScopedChdir(t_.makeDir("cwd")));
  }
  void TearDown() override {
    kpTerminate();
    kpPosixLiveSync();
    cwd_.reset();
  }
  bxtest::TempDir t_;
  std::unique_ptr<bxtest::ScopedChdir> cwd_;
};

TEST_P(LiveRandom, EveryAnswerHoldsWhatAFreshPathHolds) {
  History history(t_.path(), GetParam());
  std::vector<std::string> dirs = history.pathDirs();
  kpPath live = kpCreatePathWithPreFrozen(0, "live", nullptr, kpCasePathSetting, false);
  ASSERT_TRUE(kpPosixLiveStart(live, 0));
  for (const std::string& d : dirs) kpAddDir(live, d.c_str(), kpAddAtEnd);
  std::vector<std::string> done;
  for (int step = 0; step < kStepsPerSeed; ++step) {
    for (int n = 1 + history.pick(kMaxChangesPerStep); n > 0; --n) done.push_back(history.change());
    std::string difference = bxtools::differenceFromFresh(live, dirs);
    if (!difference.empty()) {
      std::string steps;
      for (const std::string& d : done) steps += "  " + d + "\n";
      FAIL() << "seed " << GetParam() << ", step " << step << ":\n" << difference << steps;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LiveRandom, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
