// The second version of the POSIX host's record: its zero value is the
// usual host, while the first version keeps what its callers rely on.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

// Lines written to the process's stderr while it lives.
class CapturedStderr {
 public:
  // The flush sends text already buffered to the old stderr, so that only later output lands in
  // the file. Swapping the descriptor instead of the FILE pointer also catches writers that hold
  // their own copy of stderr.
  CapturedStderr() : file_(tmpfile()), saved_(dup(STDERR_FILENO)) {
    fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~CapturedStderr() {
    restore();
    fclose(file_);
  }
  // Ends the capture before reading: restore() flushes what is still buffered into the file, and a
  // failed check on the result then prints to the real stderr. Each element keeps its newline.
  std::vector<std::string> lines() {
    restore();
    rewind(file_);
    std::vector<std::string> out;
    char line[2048];
    while (fgets(line, sizeof line, file_) != nullptr) out.push_back(line);
    return out;
  }

 private:
  // Called by lines() and again by the destructor; setting saved_ to -1 makes the second call do
  // nothing. The flush must come before dup2, or buffered text would miss the file.
  void restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  FILE* file_;
  int saved_;
};

// Whether a class defined by a single file (no `@` directory) is found,
// which only the class-definition test can tell.
bool findsSingleFileClass(const bxtest::TempDir& t) {
  static const char* extensions[] = {"k", nullptr};
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
  kpAddDir(path, (t / "lib").c_str(), kpAddAtEnd);
  return kpDoesClassFileExist(path, "Shape", extensions);
}

struct InstallCase {
  const char* what;
  bool (*install)();
  bool classTest;
};

// The two records treat zero differently: a zeroed config installs the class test, because its
// flag asks to leave the test out, while a zeroed first record does not install it. A null
// argument installs it through either function.
const InstallCase kInstallCases[] = {
    {"config value-initialised",
     [] {
       kpPosixHostConfig config{};
       return kpPosixConfigureHost(&config);
     },
     true},
    {"config null", [] { return kpPosixConfigureHost(nullptr); }, true},
    {"config without the class test",
     [] {
       kpPosixHostConfig config{};
       config.withoutClassTest = true;
       return kpPosixConfigureHost(&config);
     },
     false},
    {"first record zero-filled",
     [] {
       kpPosixHostOptions options{};
       return kpPosixInstallHost(&options);
     },
     false},
    {"first record null", [] { return kpPosixInstallHost(nullptr); }, true},
};

TEST(PosixConfigureHost, TheClassTestIsInstalledUnlessTheRecordSaysOtherwise) {
  bxtest::TempDir t;
  t.makeFile("lib/Shape.k", "classdef Shape\nend\n");
  for (const InstallCase& c : kInstallCases) {
    SCOPED_TRACE(c.what);
    kpSetIsClassFcn(nullptr);  // process-wide: each case starts without one
    ASSERT_TRUE(c.install());
    EXPECT_EQ(findsSingleFileClass(t), c.classTest);
    // Each case makes a path named p, and a second p beside a living one is refused as a
    // duplicate, so the library is shut down before the next case.
    kpTerminate();
  }
}

TEST(PosixConfigureHost, AValueInitialisedRecordWritesMessagesToStderrWithTheUsualPrefix) {
  bxtest::TempDir t;
  kpPosixHostConfig config{};
  CapturedStderr captured;
  ASSERT_TRUE(kpPosixConfigureHost(&config));
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
  kpAddDir(path, (t / "missing").c_str(), kpAddAtEnd);
  EXPECT_EQ(captured.lines(),
            (std::vector<std::string>{"bxkpath: warning: Name is nonexistent or not a directory: " +
                                      (t / "missing") + "\n"}));
}

TEST(PosixConfigureHost, PrefixStreamAndMessageFunctionsAreTakenAsTheFirstRecordTakesThem) {
  bxtest::TempDir t;
  FILE* stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  static std::vector<std::string> errors;
  errors.clear();
  kpPosixHostConfig config{};
  config.messagePrefix = "tool";
  config.messageStream = stream;
  // With only errorFcn set, the two kinds of message part ways: the duplicate name's error goes to
  // the function, without prefix or newline, and the missing directory's warning is written to the
  // stream as a full line.
  config.errorFcn = [](const char* text) { errors.push_back(text); };
  ASSERT_TRUE(kpPosixConfigureHost(&config));
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
  kpAddDir(path, (t / "missing").c_str(), kpAddAtEnd);
  kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);  // duplicate name
  rewind(stream);
  char line[2048];
  std::vector<std::string> lines;
  while (fgets(line, sizeof line, stream) != nullptr) lines.push_back(line);
  fclose(stream);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"tool: warning: Name is nonexistent or not a directory: " +
                                      (t / "missing") + "\n"}));
  EXPECT_EQ(errors,
            (std::vector<std::string>{"Duplicate path name p specified, cannot construct path"}));
}

TEST(PosixConfigureHost, TheAdaptersOwnWarningsReachMessageFunctionsThatTakeAPointer) {
  bxtest::TempDir t;
  t.makeDir("lib");
  t.makeDir("lib/@A");
  // The link leads from lib/@A back to lib, so following it would read lib, @A and the link again
  // without end.
  ASSERT_EQ(symlink((t / "lib").c_str(), (t / "lib/@A/@Loop").c_str()), 0);
  ASSERT_TRUE(kpPosixConfigureHost(nullptr));
  std::vector<std::string> warnings;
  // Set after the host is configured, so these functions replace the ones it installed. The last
  // argument comes back as sink, which lets a captureless lambda fill a local vector.
  kpSetMessageFcnsWithData(
      nullptr,
      [](const char* text, void* sink) {
        static_cast<std::vector<std::string>*>(sink)->push_back(text);
      },
      nullptr, &warnings);
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
  kpAddDir(path, (t / "lib").c_str(), kpAddAtEnd);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("is a link to a directory already being read; skipped"),
            std::string::npos)
      << warnings[0];
}

}  // namespace
