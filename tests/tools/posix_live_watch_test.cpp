// kpath watch on a live path: a change is reported as soon as it is made,
// not at the next interval, and a file edited in place is reported from
// its events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

// Far longer than the test waits: a report can only come from an event.
const char* const kLongInterval = "60";
// Long enough for a start under valgrind.
constexpr int kWaitMillis = 20000;

class WatchProcess {
 public:
  explicit WatchProcess(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);  // "watching ..." says when the path is loaded
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    fd_ = out[0];
  }
  ~WatchProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // Reads output until it holds text or the wait runs out.
  bool waitFor(const std::string& text) {
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      if (output_.find(text) != std::string::npos) return true;
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (spent > kWaitMillis) return false;
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(kWaitMillis - spent)) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return output_.find(text) != std::string::npos;
      output_.append(buffer, static_cast<size_t>(n));
    }
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

TEST(LiveWatch, ChangesAndEditsInPlaceAreReportedAsSoonAsTheyAreMade) {
  bxtest::TempDir t;
  t.makeDir("home");
  t.makeFile("lib/f.k", "v1\n");
  WatchProcess watch({bxtools::kpathProgram(), "watch", "--files", "--interval", kLongInterval,
                      "--path", t / "lib", "--cwd", t / "home"});
  ASSERT_TRUE(watch.waitFor("watching 2 directories")) << watch.output();
  bxtools::writeFile(t / "lib/g.k", "new\n");
  ASSERT_TRUE(watch.waitFor("+g.k")) << watch.output();
  bxtools::writeFile(t / "lib/f.k", "v2\n");  // in place: the directory does not change
  ASSERT_TRUE(watch.waitFor("edited   " + (t / "lib/f.k"))) << watch.output();
  // A lock file that comes and goes at once is no change of the directory.
  int lock = open((t / "lib/f.k.lock").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  close(lock);
  ASSERT_EQ(unlink((t / "lib/f.k.lock").c_str()), 0);
  ASSERT_EQ(mkdir((t / "lib/@C").c_str(), 0755), 0);
  ASSERT_TRUE(watch.waitFor("@C")) << watch.output();
  EXPECT_EQ(watch.output().find("f.k.lock"), std::string::npos) << watch.output();
}

}  // namespace
