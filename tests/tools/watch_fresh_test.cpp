// kpath watch on real directories: each directory that joins or leaves the
// path is reported once, the current directory also on the path is one
// directory, and a lasting read failure is one warning.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fresh_compare.h"
#include "tools_support.h"

namespace {

// How long a test waits for one line; the watcher refreshes every 50 ms.
constexpr int kLineTimeoutMs = 3000;

// kpath watch in a child process, run by command (the words that run
// kpath; empty: the program itself), its stdout and stderr read line by
// line.
class Watcher {
 public:
  Watcher(const std::vector<std::string>& args, const std::string& dir,
          const std::vector<std::string>& command = {}) {
    std::string program = bxtools::kpathProgram();
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(127);
      unsetenv("KPATH");
      std::vector<char*> argv;
      for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
      if (command.empty()) argv.push_back(const_cast<char*>(program.c_str()));
      argv.push_back(const_cast<char*>("watch"));
      for (const char* a : {"--interval", "0.05"}) argv.push_back(const_cast<char*>(a));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Watcher() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  // The next line of stdout or stderr; empty when none comes in time.
  std::string nextLine(bool fromStderr) {
    int fd = fromStderr ? err_ : out_;
    std::string& buffer = fromStderr ? errBuffer_ : outBuffer_;
    for (;;) {
      size_t nl = buffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        return line;
      }
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, kLineTimeoutMs) <= 0) return std::string();
      char chunk[1024];
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::string();
      buffer.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outBuffer_;
  std::string errBuffer_;
};

// Lets the watcher refresh a few times.
void severalRefreshes() { usleep(400 * 1000); }

TEST(WatchAsFresh, APathDirectoryIsReportedOnceWhenItJoinsAndWhenItLeaves) {
  bxtools::SharedTree tree;
  tree.t.makeFile("lib/a.k");
  tree.t.makeDir("app");
  tree.t.makeDir("base");
  Watcher w({"--path", "lib:later:base", "--cwd", "app"}, tree.t.path());
  ASSERT_EQ(w.nextLine(true),
            "kpath: warning: Name is nonexistent or not a directory: " + (tree.t / "later"));
  ASSERT_EQ(w.nextLine(true), "kpath: watching 3 directories; interrupt (Ctrl-C) to stop");
  tree.t.makeFile("later/@C/C.k", "classdef C\nend\n");
  EXPECT_EQ(w.nextLine(false), "added    " + (tree.t / "later"));
  severalRefreshes();
  tree.remove("later");
  EXPECT_EQ(w.nextLine(false), "removed  " + (tree.t / "later"));
  severalRefreshes();
  // Nothing more came in between: the next line is this change.
  tree.t.makeFile("base/b.k");
  EXPECT_EQ(w.nextLine(false), "changed  " + (tree.t / "base") + "  +b.k");
}

TEST(WatchAsFresh, AnUnreadablePathDirectoryLeavesAndComesBackOnce) {
  if (!bxtools::canDropPrivileges()) GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
  bxtools::SharedTree tree;
  tree.t.makeFile("lib/a.k");
  tree.t.makeFile("lib/@C/C.k", "classdef C\nend\n");
  tree.t.makeDir("app");
  tree.t.makeDir("base");
  Watcher w({"--path", "lib:base", "--cwd", "app"}, tree.t.path(),
            bxtools::programAsNobody(bxtools::kpathProgram()));
  ASSERT_EQ(w.nextLine(true), "kpath: watching 3 directories; interrupt (Ctrl-C) to stop");
  tree.chmod("lib", 0);
  EXPECT_EQ(w.nextLine(false), "removed  " + (tree.t / "lib"));
  severalRefreshes();
  tree.chmod("lib", 0755);
  EXPECT_EQ(w.nextLine(false), "added    " + (tree.t / "lib"));
  severalRefreshes();
  tree.t.makeFile("base/b.k");
  EXPECT_EQ(w.nextLine(false), "changed  " + (tree.t / "base") + "  +b.k");
}

// The current directory also on the path: one directory, one line for
// each private directory that comes and goes.
TEST(WatchAsFresh, TheCurrentDirectoryAlsoOnThePathIsReportedOnce) {
  bxtools::SharedTree tree;
  tree.t.makeFile("app/main.k");
  tree.t.makeDir("lib");
  Watcher w({"--path", "app:lib", "--cwd", "app"}, tree.t.path());
  ASSERT_EQ(w.nextLine(true), "kpath: watching 3 directories; interrupt (Ctrl-C) to stop");
  tree.t.makeFile("app/private/p.k");
  EXPECT_EQ(w.nextLine(false), "added    " + (tree.t / "app/private"));
  severalRefreshes();
  tree.remove("app/private");
  EXPECT_EQ(w.nextLine(false), "removed  " + (tree.t / "app/private"));
  severalRefreshes();
  tree.t.makeFile("lib/b.k");
  EXPECT_EQ(w.nextLine(false), "changed  " + (tree.t / "lib") + "  +b.k");
}

// A directory that stays unreadable fails at every refresh: one warning
// when it begins, one line when it ends.
TEST(WatchAsFresh, ALastingReadFailureIsReportedOnceAndItsEndOnce) {
  if (!bxtools::canDropPrivileges()) GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
  bxtools::SharedTree tree;
  tree.t.makeFile("lib/a.k");
  tree.t.makeFile("lib/@C/C.k", "classdef C\nend\n");
  tree.t.makeDir("app");
  Watcher w({"--path", "lib", "--cwd", "app"}, tree.t.path(),
            bxtools::programAsNobody(bxtools::kpathProgram()));
  ASSERT_EQ(w.nextLine(true), "kpath: watching 2 directories; interrupt (Ctrl-C) to stop");
  // A change of mode leaves the time stamp alone: the stamp is moved too,
  // so that the next refresh reads the directory whatever the clock.
  long now = static_cast<long>(time(nullptr));
  tree.chmod("lib/@C", 0);
  tree.stamp("lib/@C", now - 100);
  EXPECT_EQ(w.nextLine(true),
            "kpath: warning: Cannot read directory " + (tree.t / "lib/@C") + ": Permission denied");
  severalRefreshes();
  tree.chmod("lib/@C", 0755);
  EXPECT_EQ(w.nextLine(true), "kpath: directory " + (tree.t / "lib/@C") + " can be read again");
  tree.chmod("lib/@C", 0);
  tree.stamp("lib/@C", now - 50);
  EXPECT_EQ(w.nextLine(true),
            "kpath: warning: Cannot read directory " + (tree.t / "lib/@C") + ": Permission denied");
  tree.chmod("lib/@C", 0755);
}

}  // namespace
