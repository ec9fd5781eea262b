// The POSIX host's directory listings on real directories: the byte order
// of the names, errors of opendir, readdir and stat (as an unprivileged user
// and injected with strace), running out of memory, and large directories.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../host/posix/src/allocation.h"
#include "posix_host_runs.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::collectedMessages;
using bxtools::listDirectory;
using bxtools::Listed;
constexpr unsigned short kFile = KP_POSIX_ATTR_FILE;
constexpr unsigned short kDir = KP_POSIX_ATTR_DIRECTORY;

using bxtools::asNobody;
using bxtools::kDriver;
using bxtools::kDriverFailed;
using bxtools::ProgramRun;
using bxtools::runProgram;
using bxtools::underStrace;

TEST(PosixListing, NamesComeInByteOrderWhateverTheyShare) {
  bxtest::TempDir t;
  std::vector<std::string> names = {"a",
                                    "ab",
                                    "abcdefg",
                                    "abcdefgh",
                                    "abcdefghi",
                                    "abcdefgh0",
                                    "abcdefgha",
                                    "B",
                                    "b",
                                    "\x01x",
                                    "\xc3\xa9t",
                                    "\xff\xfe",
                                    "\x7f",
                                    "same_prefix_longer_than_eight_1",
                                    "same_prefix_longer_than_eight_10",
                                    "same_prefix_longer_than_eight_2",
                                    std::string(255, 'z'),
                                    std::string(254, 'z') + "y"};
  for (const std::string& n : names) t.makeFile(n);
  t.makeDir("abcdefgh_dir");
  names.push_back("abcdefgh_dir");
  std::sort(names.begin(), names.end());
  std::vector<Listed> expected;
  for (const std::string& n : names) expected.push_back({n, n == "abcdefgh_dir" ? kDir : kFile});
  EXPECT_EQ(listDirectory(t.path()), expected);
}

TEST(PosixListing, NamesThatAllShareAPrefixStillSortByTheirTails) {
  bxtest::TempDir t;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("function_with_a_long_name_" + std::to_string((i * 7919) % 1000) + ".k");
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& n : names) t.makeFile(n);
  std::vector<Listed> listed = listDirectory(t.path());
  ASSERT_EQ(listed.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(listed[i].name, names[i]) << i;
}

// Thousands of names in groups that share whole eight-byte chunks (and
// chunks cut short by the end of a name), made in a shuffled order: every
// name in byte order, each with its own attribute.
TEST(PosixListing, ManyNamesSharingWholeChunksSortInByteOrder) {
  bxtest::TempDir t;
  const std::vector<std::string> heads = {"",
                                          "a",
                                          "abcdefg",
                                          "abcdefgh",
                                          "abcdefghi",
                                          "abcdefghijklmnop",
                                          "abcdefghijklmnopq",
                                          "abcdefgh\x01",
                                          "abcdefgh\xff",
                                          "ABCDEFGH",
                                          "zzzzzzzzzzzzzzzzzzzzzzzz"};
  std::vector<std::string> names;
  for (const std::string& head : heads) {
    for (int i = 0; i < 150; ++i) names.push_back(head + std::to_string(i * 37 % 1009));
  }
  for (int i = 0; i < 40; ++i) names.push_back(std::string(200 + i, 'q'));
  uint32_t state = 12345;  // a fixed shuffle: the same test every run
  for (size_t i = names.size(); i > 1; --i) {
    state = state * 1103515245u + 12345u;
    std::swap(names[i - 1], names[(state >> 8) % i]);
  }
  std::vector<Listed> expected;
  for (size_t i = 0; i < names.size(); ++i) {
    bool dir = i % 37 == 0;
    if (dir) {
      t.makeDir(names[i]);
    } else {
      t.makeFile(names[i]);
    }
    expected.push_back({names[i], dir ? kDir : kFile});
  }
  std::sort(expected.begin(), expected.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  std::vector<Listed> listed = listDirectory(t.path());
  ASSERT_EQ(listed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(listed[i].name, expected[i].name) << i;
    EXPECT_EQ(listed[i].attribute, expected[i].attribute) << expected[i].name;
  }
}

TEST(PosixListing, OnlyAFailureIsNullAndMissingNamesSayNothing) {
  bxtools::installAdapter();
  collectedMessages().clear();  // what earlier tests of this process left
  bxtest::TempDir t;
  t.makeDir("empty");
  std::string file = t.makeFile("f.k");
  unsigned short* attributes = nullptr;
  char* names = kpPosixReadDirectory(kpPath(), (t / "empty").c_str(), &attributes);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names[0], '\0');
  free(names);
  // Missing or not a directory: null, and the library's own accessibility
  // test is what reports it.
  EXPECT_EQ(kpPosixReadDirectory(kpPath(), (t / "gone").c_str(), &attributes), nullptr);
  EXPECT_EQ(kpPosixReadDirectory(kpPath(), file.c_str(), &attributes), nullptr);
  EXPECT_EQ(collectedMessages(), std::vector<std::string>{});
}

TEST(PosixListing, ARefusedDirectoryIsAFailureWithAWarning) {
  REQUIRE_PRIVILEGE_DROP();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  std::string closed = t.makeDir("closed");
  t.makeFile("closed/f.k");
  ASSERT_EQ(chmod(closed.c_str(), 0), 0);
  ProgramRun run = runProgram(asNobody({kDriver, closed}), scratch);
  EXPECT_EQ(run.exitCode, kDriverFailed) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "warning: Cannot read directory " + closed + ": Permission denied\n");
}

TEST(PosixListing, AnEntryThatCannotBeExaminedIsReportedAndStillListed) {
  REQUIRE_PRIVILEGE_DROP();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  std::string closed = t.makeDir("closed");
  t.makeDir("closed/inner");
  ASSERT_EQ(chmod(closed.c_str(), 0), 0);
  std::string dir = t.makeDir("dir");
  t.makeFile("dir/a.k");
  ASSERT_EQ(symlink((closed + "/inner").c_str(), (dir + "/+hidden").c_str()), 0);
  ProgramRun run = runProgram(asNobody({kDriver, dir}), scratch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "8000 +hidden\n8000 a.k\n");
  EXPECT_EQ(run.err, "warning: Cannot examine " + dir + "/+hidden: Permission denied\n");
}

// A directory big enough that readdir needs several getdents64 calls.
std::string makeBigDirectory(const bxtest::TempDir& t) {
  std::string dir = t.makeDir("big");
  for (int i = 0; i < 2000; ++i) t.makeFile("big/entry_with_a_longer_name_" + std::to_string(i));
  return dir;
}

TEST(PosixListing, AReadErrorPartWayIsAFailureNotAShorterListing) {
  REQUIRE_STRACE();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  std::string dir = makeBigDirectory(t);
  ProgramRun whole = runProgram({kDriver, dir}, scratch);
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 2000);
  ProgramRun failed =
      runProgram(underStrace(dir, "getdents64:error=EIO:when=2", {kDriver, dir}), scratch);
  EXPECT_EQ(failed.exitCode, kDriverFailed) << failed.err;
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "warning: Cannot read directory " + dir + ": Input/output error\n");
  ProgramRun refused = runProgram(underStrace(dir, "openat:error=EIO", {kDriver, dir}), scratch);
  EXPECT_EQ(refused.exitCode, kDriverFailed) << refused.err;
  EXPECT_EQ(refused.err, "warning: Cannot read directory " + dir + ": Input/output error\n");
}

TEST(PosixListing, AnInterruptedReadIsTriedAgain) {
  REQUIRE_STRACE();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  std::string dir = makeBigDirectory(t);
  ProgramRun whole = runProgram({kDriver, dir}, scratch);
  ProgramRun interrupted =
      runProgram(underStrace(dir, "getdents64:error=EINTR:when=2", {kDriver, dir}), scratch);
  EXPECT_EQ(interrupted.exitCode, 0) << interrupted.err;
  EXPECT_EQ(interrupted.err, "");
  EXPECT_EQ(interrupted.out, whole.out);
}

// A failed listing reads as an empty directory, and the next refresh lists
// it again although its time stamp has not moved.
TEST(PosixListing, AFailedListingIsListedAgainByTheNextRefresh) {
  REQUIRE_STRACE();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  std::string dir = t.makeDir("d");
  std::string file = t.makeFile("d/f.k");
  ProgramRun whole = runProgram({kDriver, "--refresh", dir, "f"}, scratch);
  EXPECT_EQ(whole.out, file + "\n" + file + "\n") << whole.err;
  ProgramRun failedOnce = runProgram(
      underStrace(dir, "getdents64:error=EIO:when=1", {kDriver, "--refresh", dir, "f"}), scratch);
  EXPECT_EQ(failedOnce.exitCode, 0) << failedOnce.err;
  EXPECT_EQ(failedOnce.out, "none\n" + file + "\n");
  EXPECT_EQ(failedOnce.err, "warning: Cannot read directory " + dir + ": Input/output error\n");
}

// The same through kpath on the demo tree: the directory whose listing
// failed is named with the cause, instead of another winner without a word.
TEST(PosixListing, KpathNamesADirectoryWhoseListingFailed) {
  REQUIRE_STRACE();
  bxtest::TempDir scratch;
  std::string tree = bxtools::demoTree();
  std::vector<std::string> which = {
      bxtools::kpathProgram(),         "which", "-a",         "area", "--path",
      tree + "/lib:" + tree + "/base", "--cwd", tree + "/app"};
  ProgramRun whole = runProgram(which, scratch);
  ASSERT_EQ(whole.err, "");
  ASSERT_NE(whole.out.find(tree + "/lib/area.k"), std::string::npos) << whole.out;
  ProgramRun failed =
      runProgram(underStrace(tree + "/lib", "getdents64:error=EIO:when=1", which), scratch);
  EXPECT_NE(failed.err.find("Cannot read directory " + tree + "/lib: Input/output error"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(failed.out.find(tree + "/lib/area.k"), std::string::npos) << failed.out;
  // The answer may be incomplete, so it is not a success (as for find).
  EXPECT_EQ(whole.exitCode, 0);
  EXPECT_EQ(failed.exitCode, 1);
}

// A toolbox directory whose listing fails would be cached as empty and then
// answer "not found": cache write keeps the cache it had instead.
TEST(PosixListing, CacheWriteKeepsTheOldCacheWhenAListingFails) {
  REQUIRE_STRACE();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  t.makeFile("root/toolbox/t/f.k", "function f\nend\n");
  std::string cache = t / "tb.cache";
  std::vector<std::string> write = {
      bxtools::kpathProgram(), "cache", "write", cache, "--root", t / "root", "--path",
      t / "root/toolbox/t"};
  ProgramRun first = runProgram(write, scratch);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  std::string good = bxtools::readFile(cache);
  t.makeFile("root/toolbox/t/g.k", "function g\nend\n");
  ProgramRun failed =
      runProgram(underStrace(t / "root/toolbox/t", "getdents64:error=EIO:when=1", write), scratch);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(
      failed.err.find("Cannot read directory " + (t / "root/toolbox/t") + ": Input/output error"),
      std::string::npos)
      << failed.err;
  EXPECT_NE(failed.err.find("kpath: error: cache write: cannot write " + cache +
                            ": a directory could not be read"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(bxtools::readFile(cache), good);
}

// Every allocation the listing makes is refused in turn: each gives null
// and a warning, and nothing is left allocated (the memcheck and
// LeakSanitizer runs see any block that would be).
TEST(PosixListing, RunningOutOfMemoryAnywhereIsAFailureThatLeaksNothing) {
  bxtools::installAdapter();
  bxtest::TempDir t;
  for (int i = 0; i < 400; ++i) t.makeFile("name_" + std::to_string(i) + ".k");
  std::vector<Listed> whole = listDirectory(t.path());
  ASSERT_EQ(whole.size(), 400u);
  const std::string warning =
      "warning: Cannot read directory " + t.path() + ": Cannot allocate memory";
  uint64_t refusals = 0;
  for (uint64_t nth = 1;; ++nth) {
    collectedMessages().clear();
    bxposix::failAllocationAt(nth);
    unsigned short* attributes = reinterpret_cast<unsigned short*>(&t);
    char* names = kpPosixReadDirectory(kpPath(), t.path().c_str(), &attributes);
    bxposix::failAllocationAt(0);
    if (names != nullptr) {
      free(names);
      free(attributes);
      break;
    }
    ++refusals;
    EXPECT_EQ(attributes, nullptr) << nth;
    EXPECT_EQ(collectedMessages(), std::vector<std::string>{warning}) << nth;
  }
  // Growing the name buffer and the index, and the two results.
  EXPECT_GE(refusals, 4u);
  EXPECT_EQ(listDirectory(t.path()), whole);
}

// The scratch grows by doubling: a directory of thousands of long names
// costs a number of allocations that grows with the logarithm of its size.
TEST(PosixListing, AllocationsGrowWithTheLogarithmOfTheDirectory) {
  bxtest::TempDir t;
  const int count = 4000;
  for (int i = 0; i < count; ++i) {
    std::string tail = "_" + std::to_string(i) + "\xe9\xff";  // not UTF-8
    t.makeFile(std::string(255 - tail.size(), 'n') + tail);
  }
  bxposix::failAllocationAt(0);
  unsigned short* attributes = nullptr;
  char* names = kpPosixReadDirectory(kpPath(), t.path().c_str(), &attributes);
  uint64_t requests = bxposix::allocationRequests();
  ASSERT_NE(names, nullptr);
  size_t listed = 0;
  const char* p = names;
  for (; *p != '\0'; p += strlen(p) + 1) {
    EXPECT_EQ(strlen(p), 255u);
    ++listed;
  }
  EXPECT_EQ(listed, static_cast<size_t>(count));
  free(names);
  free(attributes);
  // 1 MB of names from 4 KB (8 doublings), the index from 64 entries (6),
  // the listing and its attributes.
  EXPECT_LE(requests, 8u + 6u + 2u + 2u);
}

}  // namespace
