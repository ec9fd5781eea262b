// The kpath program: a toolbox cache written by it answers as the file
// system does, the path's sources, and watch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "json_parse.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;

// Runs kpath as a child process for most checks and calls the library in-process where listings
// must be counted. The cache tests compare answers given with and without a cache file, the path
// tests fix where the path comes from and how warnings read, and the watch tests drive a live
// child through Watcher. A watch test reads the start line from stderr, changes the tree, reads
// the event from stdout and then interrupts the child.
std::string demoPath() {
  std::string t = bxtools::demoTree();
  return t + "/lib:" + t + "/base:" + t + "/toolbox/sig:" + t + "/toolbox/stats";
}

TEST(KpathCache, ARoundTripGivesTheSameAnswersAsTheFileSystem) {
  bxtest::TempDir work;
  std::string tree = bxtools::demoTree();
  std::string cache = work / "toolbox.cache";
  std::string app = tree + "/app";
  std::map<std::string, std::string> env = {{"KPATH", demoPath()}};
  bxtools::RunResult written = runKpath({"cache", "write", cache, "--root", tree}, app, env);
  ASSERT_EQ(written.exitCode, 0) << written.err;
  ASSERT_EQ(written.err, "");

  // Names that are found, hidden, private, in a package or absent, so that the messages and exit
  // statuses of failures are compared as well as the answers.
  std::vector<std::vector<std::string>> questions = {
      {"which", "-a", "area"},
      {"which", "-a", "mean"},
      {"which", "fft"},
      {"which", "-a", "Signal"},
      {"which", "median"},
      {"which", "check"},
      {"which", "check", "--from", tree + "/toolbox/stats"},
      {"which", "geo.distance"},
      {"which", "nosuch"},
      {"class", "Signal"},
      {"class", "Shape"},
      {"ls", "--methods"},
      {"ls", "--private"},
      {"ls", tree + "/toolbox/sig"},
      {"path"},
      {"shadows"}};
  for (const auto& q : questions) {
    std::vector<std::string> cached = {"--cache", cache, "--root", tree};
    cached.insert(cached.end(), q.begin(), q.end());
    bxtools::RunResult direct = runKpath(q, app, env);
    bxtools::RunResult viaCache = runKpath(cached, app, env);
    EXPECT_EQ(viaCache.out, direct.out) << q[0] << " " << q.back();
    EXPECT_EQ(viaCache.exitCode, direct.exitCode) << q[0] << " " << q.back();
    EXPECT_EQ(viaCache.err, direct.err) << q[0] << " " << q.back();
  }
  bxtools::RunResult check = runKpath({"cache", "check", cache, "--root", tree}, app, env);
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// Counts the listings the file system is asked for.
std::vector<std::string> listed;
// Has the signature of the library's directory reader, so it can take that reader's place. It
// notes the name and passes the call on, which leaves the answers unchanged.
char* countingReadDirectory(kpPath path, const char* dir, unsigned short** attributes) {
  listed.push_back(dir);
  return kpPosixReadDirectory(path, dir, attributes);
}

TEST(KpathCache, ALoadedCacheAnswersForTheToolboxWithoutListingIt) {
  bxtest::TempDir work;
  std::string tree = bxtools::demoTree();
  std::string cache = work / "toolbox.cache";
  bxtools::RunResult written =
      runKpath({"cache", "write", cache, "--root", tree}, tree, {{"KPATH", demoPath()}});
  ASSERT_EQ(written.exitCode, 0) << written.err;

  // The counting reader goes in before the path is created and filled; a listing made by either
  // step earlier than that would escape the check below.
  bxtools::installAdapter();
  kpSetDefaultIOFcnsNew(countingReadDirectory, nullptr, nullptr, nullptr, nullptr,
                        kpPosixChangeDirectory);
  bxtest::ScopedChdir inside(tree + "/app");
  std::string toolbox = tree + "/toolbox";
  kpPath path = kpCreatePathWithPreFrozen(0, "p", toolbox.c_str(), kpCasePathSetting, false);
  kpUseToolboxCache(path, cache.c_str(), tree.c_str(), false);
  // Without this the checks below could pass or fail for reasons that have nothing to do with the
  // cache.
  ASSERT_TRUE(kpInToolboxCacheMode());
  kpAddDirsString(path, demoPath().c_str(), kpAddAtEnd);
  for (const std::string& dir : listed) {
    // The slash is part of the comparison, so only directories below the toolbox count:
    // toolbox/sig would fail here, while a sibling such as toolbox2 would not.
    EXPECT_NE(dir.compare(0, toolbox.size() + 1, toolbox + "/"), 0) << dir << " was listed";
  }
  EXPECT_EQ(bxtools::firstVisible(path, "fft"), toolbox + "/sig/fft.k");
  EXPECT_EQ(bxtools::firstVisible(path, "Signal"), toolbox + "/sig/@Signal/Signal.k");
  EXPECT_EQ(bxtools::firstVisible(path, "check", toolbox + "/stats"),
            toolbox + "/stats/private/check.k");
  // The class test's answer came from the cache file.
  static const char* extensions[] = {"k", "p", nullptr};
  // With the class callback set to null, a true answer below cannot come from it.
  kpSetIsClassFcn(nullptr);
  EXPECT_TRUE(kpDoesClassFileExist(path, "Signal", extensions));
}

TEST(KpathPath, ThePathComesFromTheOptionElseFromKpath) {
  std::string tree = bxtools::demoTree();
  std::map<std::string, std::string> env = {{"KPATH", tree + "/base"}};
  EXPECT_EQ(runKpath({"which", "area"}, tree, env).out, tree + "/base/area.k\n");
  EXPECT_EQ(runKpath({"which", "area", "--path", "lib:base"}, tree, env).out,
            tree + "/lib/area.k\n");
  // Relative names are taken from where kpath starts, not from --cwd.
  EXPECT_EQ(runKpath({"which", "area", "--cwd", "app", "--path", "base"}, tree).out,
            tree + "/base/area.k\n");
  bxtools::RunResult none = runKpath({"which", "area"}, tree);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err,
            "kpath: warning: the path is empty; give it with --path DIR:DIR... or set KPATH\n"
            "kpath: area: not found\n");
  // An empty $KPATH is an empty path too.
  EXPECT_EQ(runKpath({"which", "area"}, tree, {{"KPATH", ""}}).err, none.err);
}

TEST(KpathPath, LibraryWarningsAreShownAsKpathWarnings) {
  bxtest::TempDir t;
  t.makeFile("lib/f.k");
  // One usable directory, one that does not exist and one method directory. The last two are
  // warned about in path order, and the exit status stays 0 because f is still found.
  bxtools::RunResult r = runKpath({"which", "f", "--path", "lib:missing:lib/@C"}, t.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, t / "lib/f.k\n");
  EXPECT_EQ(r.err, "kpath: warning: Name is nonexistent or not a directory: " + (t / "missing") +
                       "\nkpath: warning: Method directories not allowed in Keldra path: " +
                       (t / "lib/@C") + "\n");
}

// How long a watch test waits for one line.
constexpr int kLineTimeoutMs = 3000;

// kpath watch in a child process, read line by line.
class Watcher {
 public:
  // Starts the child with its stdout and stderr on two pipes, so that events and messages can be
  // read apart. When a pipe cannot be made, no child is started and pid_ stays -1.
  Watcher(const std::vector<std::string>& args, const std::string& dir) {
    std::string program = bxtools::kpathProgram();
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      // _exit ends the child without running the exit handlers or flushing the output buffers it
      // copied from the test program.
      if (chdir(dir.c_str()) != 0) _exit(127);
      // Leaves --path as the only source of the child's path, whatever the environment of the test
      // run holds.
      unsetenv("KPATH");
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      // execv finds the end of the arguments by this null pointer. The others point into program
      // and args, which stay alive until the call.
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    // The parent must give up its copies of the write ends: while one is open, reading after the
    // child's exit would wait for the timeout instead of meeting the end.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Watcher() {
    if (pid_ > 0) {
      // SIGKILL cannot be caught, so the waitpid that follows does not hang on a child that
      // ignores other signals.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  // The next line of stdout or stderr; empty at the end or when none comes
  // within kLineTimeoutMs: the watcher refreshes every 50 ms, so a broken
  // build fails in seconds rather than hanging the test run.
  std::string nextLine(bool fromStderr) {
    int fd = fromStderr ? err_ : out_;
    // One read may bring several lines or part of one, so the rest is kept per stream: after
    // "a\nb" arrives, "a" is returned and "b" waits for its newline.
    std::string& buffer = fromStderr ? errBuffer_ : outBuffer_;
    for (;;) {
      size_t nl = buffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        return line;
      }
      struct pollfd p = {fd, POLLIN, 0};
      // The timeout starts anew with each chunk, so a line that arrives in pieces may take longer
      // than kLineTimeoutMs in all.
      if (poll(&p, 1, kLineTimeoutMs) <= 0) return std::string();
      char chunk[1024];
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::string();
      buffer.append(chunk, static_cast<size_t>(n));
    }
  }
  // Returns the exit status, or 128 plus the signal number as shells do. SIGINT is 2, so a child
  // killed by it gives 130, the same as one that catches it and exits with 130.
  int interrupt() {
    kill(pid_, SIGINT);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The child has been reaped and its number may be reused, so the destructor must not signal
    // it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  // Above 0 only while there is a child to kill and reap.
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outBuffer_;
  std::string errBuffer_;
};

TEST(KpathWatch, PrintsChangesUntilInterrupted) {
  bxtest::TempDir t;
  t.makeFile("lib/f.k");
  t.makeFile("lib/@Old/Old.k");
  t.makeDir("home");
  Watcher w({"watch", "--interval", "0.05", "--cwd", "home", "--path", "lib"}, t.path());
  // The two are lib and the current directory, home; the class directory lib/@Old is not counted.
  // Waiting for this line keeps the changes below from being made before kpath has announced its
  // watch.
  ASSERT_EQ(w.nextLine(true), "kpath: watching 2 directories; interrupt (Ctrl-C) to stop");
  t.makeFile("lib/g.k");
  // Each event is read before the next change is made, so that two changes cannot fall into one
  // refresh.
  EXPECT_EQ(w.nextLine(false), "changed  " + (t / "lib") + "  +g.k");
  t.makeDir("lib/@New");
  EXPECT_EQ(w.nextLine(false), "added    " + (t / "lib/@New"));
  ASSERT_EQ(system(("rm -r '" + (t / "lib/@Old") + "'").c_str()), 0);
  EXPECT_EQ(w.nextLine(false), "removed  " + (t / "lib/@Old"));
  EXPECT_EQ(w.interrupt(), 130);
}

TEST(KpathWatch, APathDirectoryDeletedFromDiskIsReportedRemovedEvenWhenEmpty) {
  bxtest::TempDir t;
  t.makeFile("lib/f.k");
  t.makeFile("lib/@C/C.k");
  t.makeDir("empty");
  t.makeDir("home");
  Watcher w({"watch", "--interval", "0.05", "--cwd", "home", "--path", "lib:empty"}, t.path());
  ASSERT_EQ(w.nextLine(true), "kpath: watching 3 directories; interrupt (Ctrl-C) to stop");
  ASSERT_EQ(rmdir((t / "empty").c_str()), 0);
  EXPECT_EQ(w.nextLine(false), "removed  " + (t / "empty"));
  // Once, for the directory and what lay below it (moved away in one step,
  // so that no refresh sees it half deleted).
  ASSERT_EQ(rename((t / "lib").c_str(), (t / "gone").c_str()), 0);
  EXPECT_EQ(w.nextLine(false), "removed  " + (t / "lib"));
  t.makeFile("probe/p.k");  // nothing watched: no further line comes
  EXPECT_EQ(w.interrupt(), 130);
  // The child has exited, so this reads whatever it still had in the pipe and then meets the end;
  // a surplus event would show up here.
  EXPECT_EQ(w.nextLine(false), "");
}

// A file edited in place leaves its directory's time stamp alone: only
// --files sees it. The file's stamp is set in the past first, so that the
// edit moves it whatever the second.
TEST(KpathWatch, FilesReportsAFileEditedInPlace) {
  for (bool files : {true, false}) {
    bxtest::TempDir t;
    std::string f = t.makeFile("lib/f.k", "function f\n");
    t.makeFile("lib/g.k");
    t.makeDir("home");
    // The first entry is the access time, the second the modification time.
    struct timespec past[2] = {{time(nullptr) - 100, 0}, {time(nullptr) - 100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), past, 0), 0);
    std::vector<std::string> args = {"watch", "--interval", "0.05", "--cwd",
                                     "home",  "--path",     "lib"};
    if (files) args.push_back("--files");
    Watcher w(args, t.path());
    ASSERT_EQ(w.nextLine(true), files
                                    ? "kpath: watching 2 directories and 2 files; interrupt "
                                      "(Ctrl-C) to stop"
                                    : "kpath: watching 2 directories; interrupt (Ctrl-C) to stop");
    bxtools::writeFile(f, "function f\ndisp 1\n");
    if (files) {
      EXPECT_EQ(w.nextLine(false), "edited   " + f);
    }
    // Without --files, a later change comes with no edit line around it.
    t.makeFile("lib/h.k");
    // Events are read in order, so without --files a report of the edit would arrive first and
    // fail this comparison.
    EXPECT_EQ(w.nextLine(false), "changed  " + (t / "lib") + "  +h.k");
    EXPECT_EQ(w.interrupt(), 130);
    EXPECT_EQ(w.nextLine(false), "");
  }
}

TEST(KpathWatch, JsonGivesOneObjectPerLine) {
  bxtest::TempDir t;
  t.makeFile("lib/f.k");
  t.makeDir("home");
  Watcher w({"watch", "--json", "--interval", "0.05", "--cwd", "home", "--path", "lib"}, t.path());
  // The start line goes to stderr in JSON mode too, which leaves stdout to the objects.
  ASSERT_NE(w.nextLine(true), "");
  ASSERT_EQ(unlink((t / "lib/f.k").c_str()), 0);
  EXPECT_EQ(w.nextLine(false), "{\"event\": \"changed\", \"dir\": \"" + (t / "lib") +
                                   "\", \"added\": [], \"removed\": [\"f.k\"]}");
  EXPECT_EQ(w.interrupt(), 130);
}

}  // namespace
