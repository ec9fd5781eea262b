// Full names of existing files, completed against the current directory.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "bxkpath.h"

namespace {

namespace fs = boost::filesystem;

// Runs each test inside a fresh directory holding file, sub/ and sub/f2.
class FullPath : public ::testing::Test {
 protected:
  void SetUp() override {
    char original[4096];
    ASSERT_NE(getcwd(original, sizeof original), nullptr);
    originalDir_ = original;
    char pattern[] = "/tmp/bxkpath-fullpath-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(mkdir("sub", 0755), 0);
    std::ofstream("file") << "x";
    std::ofstream("sub/f2") << "x";
  }
  void TearDown() override {
    if (chdir(originalDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << originalDir_;
    chmod((root_ + "/locked").c_str(), 0755);
    boost::system::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string originalDir_;
  std::string root_;
  std::string cwd_;  // the current directory as the process reports it
};

TEST_F(FullPath, CompletesAndNormalizesExistingRelativeNames) {
  struct Case {
    const char* name;
    std::string expected;  // relative to the current directory
  } cases[] = {
      {"file", "/file"},
      {"./file", "/file"},
      {"sub/../file", "/file"},
      {"sub/./f2", "/sub/f2"},
      {"sub", "/sub"},
      {"sub/", "/sub"},
      {"sub/..", ""},
      {".", ""},
      {"sub//f2", "/sub/f2"},
      // Normalisation is lexical: the missing directory is never looked up.
      {"nope/../file", "/file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[4096] = "junk";
    EXPECT_EQ(kpFullPath(out, c.name, sizeof out), out);
    EXPECT_EQ(std::string(out), cwd_ + c.expected);
  }
}

TEST_F(FullPath, MissingRelativeNamesGiveNullAndLeaveOutAlone) {
  for (const char* name : {"nope", "sub/nope", "file/x", "", "sub/../nope"}) {
    SCOPED_TRACE(name);
    char out[64] = "junk";
    EXPECT_EQ(kpFullPath(out, name, sizeof out), nullptr);
    EXPECT_STREQ(out, "junk");
  }
}

TEST_F(FullPath, ResultMustFitInLenWithItsNul) {
  std::string expected = cwd_ + "/sub/f2";
  std::vector<char> exact(expected.size() + 1, '#');
  EXPECT_EQ(kpFullPath(exact.data(), "sub/f2", exact.size()), exact.data());
  EXPECT_EQ(std::string(exact.data()), expected);

  std::vector<char> tooSmall(expected.size(), '#');
  EXPECT_EQ(kpFullPath(tooSmall.data(), "sub/f2", tooSmall.size()), nullptr);
  EXPECT_EQ(std::string(tooSmall.begin(), tooSmall.end()), std::string(expected.size(), '#'));
  char untouched[4] = "abc";
  EXPECT_EQ(kpFullPath(untouched, "file", 0), nullptr);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(FullPath, AbsoluteNamesAreCopiedUnchanged) {
  for (const char* name : {"/abs/does/not/exist", "/", "~x/y", "~", "/a/../b/./"}) {
    SCOPED_TRACE(name);
    char out[64] = "junk";
    EXPECT_EQ(kpFullPath(out, name, sizeof out), out);
    EXPECT_STREQ(out, name);
  }
}

TEST_F(FullPath, AbsoluteNameThatDoesNotFitGivesNull) {
  char out[8] = "junk";
  EXPECT_EQ(kpFullPath(out, "/abcdefg", sizeof out), nullptr);
  EXPECT_STREQ(out, "junk");
  EXPECT_EQ(kpFullPath(out, "/abcdef", sizeof out), out);
  EXPECT_STREQ(out, "/abcdef");
}

TEST_F(FullPath, VanishedCurrentDirectoryGivesNull) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir((root_ + "/gone").c_str()), 0);
  char out[4096] = "junk";
  EXPECT_EQ(kpFullPath(out, "file", sizeof out), nullptr);
  EXPECT_STREQ(out, "junk");
}

// What kpFullPath gives for name, asked as the user nobody when the test
// runs as root (whom permissions do not stop): a child process drops to
// nobody and reports whether the call gave null and left out as it was.
enum class Outcome { NullAndUntouched, Expanded, Touched, CannotDrop };

Outcome fullPathAsUnprivileged(const char* name) {
  auto ask = [name]() {
    char out[4096] = "junk";
    const char* got = kpFullPath(out, name, sizeof out);
    if (got != nullptr) return Outcome::Expanded;
    return strcmp(out, "junk") == 0 ? Outcome::NullAndUntouched : Outcome::Touched;
  };
  if (geteuid() != 0) return ask();
  struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return Outcome::CannotDrop;
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 ||
        setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
        setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
      _exit(static_cast<int>(Outcome::CannotDrop));
    }
    _exit(static_cast<int>(ask()));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return Outcome::CannotDrop;
  }
  return static_cast<Outcome>(WEXITSTATUS(status));
}

TEST_F(FullPath, UnreadableDirectoryOnTheWayGivesNull) {
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);  // nobody may enter the test's directory
  ASSERT_EQ(mkdir("locked", 0755), 0);
  std::ofstream("locked/f") << "x";
  ASSERT_EQ(chmod("locked", 0), 0);
  Outcome outcome = fullPathAsUnprivileged("locked/f");
  if (outcome == Outcome::CannotDrop) GTEST_SKIP() << "cannot run as the user nobody here";
  EXPECT_EQ(outcome, Outcome::NullAndUntouched);
  // The same directory opened again: the name is completed.
  ASSERT_EQ(chmod("locked", 0755), 0);
  EXPECT_EQ(fullPathAsUnprivileged("locked/f"), Outcome::Expanded);
}

}  // namespace
