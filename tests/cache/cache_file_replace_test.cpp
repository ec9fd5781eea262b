// The cache file on a real file system: it appears complete or not at all,
// a failed write leaves the previous file as it was, links at the target
// name are replaced rather than written through, and special files there
// are refused without blocking.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cache/cache_fixture.h"

namespace {

using cachetest::CacheTest;

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text after the header line, which holds the date of writing.
std::string body(const std::string& text) {
  size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(end + 1);
}

std::vector<std::string> dirEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Runs work in a child process and gives its exit status (or -1 when it
// did not exit normally).
template <typename Work>
int inChild(Work work) {
  pid_t child = fork();
  if (child == 0) _exit(work());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

constexpr int kWritten = 10;
constexpr int kNotWritten = 20;

class CacheFileReplace : public CacheTest {
 protected:
  // A frozen toolbox directory of count files whose cache text spans many
  // write calls.
  kpPath makeToolbox(const std::string& dir, int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(dir + "/file_with_a_rather_long_name_" + std::to_string(i) + ".k");
    }
    host().addTree(files);
    kpPath path = makePath();
    EXPECT_NE(kpGetDirType(kpAddDir(path, dir.c_str(), kpAddAtEnd)), kpDirNone);
    return path;
  }

  static int writeStatus(const kpPath& path, const std::string& file) {
    return kpWritePathToCacheFile(path, file.c_str()) ? kWritten : kNotWritten;
  }
};

// The process may write at most limit bytes to any file: every write past
// it fails (EFBIG), whether it comes from a buffered print or the final
// flush.
TEST_F(CacheFileReplace, AFailedWriteLeavesTheOldCacheAndNoTemporaryFile) {
  kpPath path = makeToolbox("/r/toolbox/a", 400);
  std::string target = temp_ / "toolbox.cache";
  ASSERT_TRUE(kpWritePathToCacheFile(path, target.c_str()));
  const std::string complete = readFile(target);
  ASSERT_GT(complete.size(), 16000u);
  const std::string old = "an older cache the failed write must keep\n";
  for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(100), rlim_t(4096), rlim_t(8192),
                       rlim_t(complete.size() - 1)}) {
    SCOPED_TRACE(limit);
    cacheFile(old, "toolbox.cache");
    const std::vector<std::string> before = dirEntries(temp_.path());
    int status = inChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit cap = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return 1;
      return writeStatus(path, target);
    });
    EXPECT_EQ(status, kNotWritten);
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(dirEntries(temp_.path()), before);
  }
  // Without the limit the same write succeeds and replaces the old file.
  EXPECT_EQ(inChild([&] { return writeStatus(path, target); }), kWritten);
  EXPECT_EQ(body(readFile(target)), body(complete));
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  EXPECT_TRUE(host().errors().empty());
}

// The reader ends a name at a double quote, reads a backslash as '/' and
// takes 0xFF for the end of the file: a tree holding such a name anywhere
// the file would name it gives false with EILSEQ, and the old cache stays.
TEST_F(CacheFileReplace, ANameTheReaderCannotGiveBackLeavesTheOldCache) {
  struct Case {
    const char* label;
    const char* entry;  // below the frozen toolbox directory /r/toolbox/a
  };
  const std::vector<Case> cases = {
      {"0xFF in a file name", "x\xffy.k"},
      {"double quote in a file name", "q\"x.k"},
      {"backslash in a file name", "b\\s.k"},
      {"0xFF in a plain subdirectory", "s\xff/"},
      {"backslash in a package directory", "+p\\q/x.k"},
      {"double quote in a class directory", "@c\"q/c.k"},
      {"0xFF in a class directory's private file", "@w/private/p\xff.k"},
      {"backslash in a nested package directory", "+p/+i\\j/x.k"},
  };
  const std::string old = "an older cache the refused write must keep\n";
  const std::string target = temp_ / "toolbox.cache";
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A toolbox directory of its own for each case.
    const std::string dir = "/r/toolbox/t" + std::to_string(number++);
    host().addTree({dir + "/ok.k", dir + "/" + c.entry});
    kpPath path = makePath();
    ASSERT_NE(kpGetDirType(kpAddDir(path, dir.c_str(), kpAddAtEnd)), kpDirNone);
    cacheFile(old, "toolbox.cache");
    const std::vector<std::string> before = dirEntries(temp_.path());
    errno = 0;
    EXPECT_FALSE(kpWritePathToCacheFile(path, target.c_str()));
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(dirEntries(temp_.path()), before);
    kpRemovePath(path);
  }
  // Without such a name the same kind of toolbox is written.
  host().addTree({"/r/toolbox/fine/ok.k", "/r/toolbox/fine/@c/c.k"});
  kpPath path = makePath();
  ASSERT_NE(kpGetDirType(kpAddDir(path, "/r/toolbox/fine", kpAddAtEnd)), kpDirNone);
  EXPECT_TRUE(kpWritePathToCacheFile(path, target.c_str()));
  EXPECT_NE(readFile(target).find("<D name=\"fine/@c\">"), std::string::npos);
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  EXPECT_TRUE(host().errors().empty());
}

TEST_F(CacheFileReplace, ALinkAtTheTargetIsReplacedAndItsTargetKept) {
  kpPath path = makeToolbox("/r/toolbox/a", 3);
  std::string victim = cacheFile("not a cache\n", "victim");
  std::string linked = temp_ / "linked.cache";
  std::string dangling = temp_ / "dangling.cache";
  ASSERT_EQ(symlink(victim.c_str(), linked.c_str()), 0);
  ASSERT_EQ(symlink((temp_ / "nowhere/at/all").c_str(), dangling.c_str()), 0);
  for (const std::string& target : {linked, dangling}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(kpWritePathToCacheFile(path, target.c_str()));
    struct stat info;
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(readFile(target).find(" name=\"file_with_a_rather_long_name_2.k\"/>"),
              std::string::npos);
  }
  EXPECT_EQ(readFile(victim), "not a cache\n");
  EXPECT_EQ(dirEntries(temp_.path()),
            (std::vector<std::string>{"dangling.cache", "linked.cache", "victim"}));
}

TEST_F(CacheFileReplace, AFifoOrADirectoryAtTheTargetIsRefusedWithoutBlocking) {
  kpPath path = makeToolbox("/r/toolbox/a", 3);
  std::string fifo = temp_ / "fifo.cache";
  std::string dir = temp_.makeDir("dir.cache");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A FIFO opened for writing with no reader would block: the test would
  // hang here rather than fail.
  EXPECT_FALSE(kpWritePathToCacheFile(path, fifo.c_str()));
  EXPECT_FALSE(kpWritePathToCacheFile(path, dir.c_str()));
  EXPECT_FALSE(kpWritePathToCacheFile(path, "/dev/null"));
  struct stat info;
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(lstat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_TRUE(dirEntries(dir).empty());
  EXPECT_EQ(dirEntries(temp_.path()), (std::vector<std::string>{"dir.cache", "fifo.cache"}));
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

TEST_F(CacheFileReplace, TheFileIsCreatedWithMode0644BeforeTheUmask) {
  kpPath path = makeToolbox("/r/toolbox/a", 1);
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  for (Case c : {Case{022, 0644}, Case{0, 0644}, Case{077, 0600}}) {
    SCOPED_TRACE(c.umask);
    std::string target = temp_ / ("mode" + std::to_string(c.umask) + ".cache");
    cacheFile("old\n", "mode" + std::to_string(c.umask) + ".cache");
    chmod(target.c_str(), 0666);  // the old file's mode is not kept
    mode_t previous = umask(c.umask);
    bool written = kpWritePathToCacheFile(path, target.c_str());
    umask(previous);
    ASSERT_TRUE(written);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.mode);
  }
}

TEST_F(CacheFileReplace, ConcurrentWritersLeaveOneCompleteCache) {
  kpPath a = makeToolbox("/r/toolbox/a", 300);
  kpPath b = kpCreatePathWithPreFrozen(0, "other", "/r/toolbox", kpCaseSensitive, false);
  host().addTree({"/r/toolbox/b/only_in_b.k"});
  ASSERT_NE(kpGetDirType(kpAddDir(b, "/r/toolbox/b", kpAddAtEnd)), kpDirNone);
  std::string target = temp_ / "shared.cache";
  ASSERT_TRUE(kpWritePathToCacheFile(a, target.c_str()));
  const std::string textA = body(readFile(target));
  ASSERT_TRUE(kpWritePathToCacheFile(b, target.c_str()));
  const std::string textB = body(readFile(target));
  ASSERT_NE(textA, textB);

  constexpr int kPairs = 40;
  for (int pair = 0; pair < kPairs; ++pair) {
    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
      writers[i] = fork();
      if (writers[i] == 0) _exit(writeStatus(i == 0 ? a : b, target));
      ASSERT_GT(writers[i], 0);
    }
    for (pid_t writer : writers) {
      int status = 0;
      ASSERT_EQ(waitpid(writer, &status, 0), writer);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), kWritten);
    }
    std::string text = body(readFile(target));
    ASSERT_TRUE(text == textA || text == textB) << "pair " << pair << ":\n" << text;
  }
  EXPECT_EQ(dirEntries(temp_.path()), std::vector<std::string>{"shared.cache"});
  kpUseToolboxCache(a, target.c_str(), "/r", false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Whether this process is being traced, read without writing or syncing.
bool traced() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10)) != 0;
  }
  return false;
}

// Runs work in a child process under strace with one injected fault and
// gives the child's exit status; -1 when strace cannot trace it.
template <typename Work>
int inChildWithFault(const std::string& inject, Work work) {
  pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < 1000 && !traced(); ++i) usleep(10000);
    _exit(traced() ? work() : 99);
  }
  if (child < 0) return -1;
  std::string pid = std::to_string(child);
  std::string traceOnly = "trace=" + inject.substr(0, inject.find(':'));
  pid_t tracer = fork();
  if (tracer == 0) {
    execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", traceOnly.c_str(), "-e",
           ("inject=" + inject).c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) status = -1;
  int tracerStatus = 0;
  waitpid(tracer, &tracerStatus, 0);
  if (status == -1 || WEXITSTATUS(status) == 99) return -1;
  return WEXITSTATUS(status);
}

// Faults a full disk or a failing device gives, injected into the very
// calls the write makes: the second write of the file (the first 4 KB
// went out), or the sync that must make it durable.
TEST_F(CacheFileReplace, AnInjectedWriteOrSyncErrorLeavesTheOldCache) {
  if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  kpPath path = makeToolbox("/r/toolbox/a", 400);
  std::string target = temp_ / "toolbox.cache";
  const std::string old = "an older cache the failed write must keep\n";
  for (const char* inject :
       {"write:error=ENOSPC:when=2", "write:error=ENOSPC:when=1", "fsync:error=EIO:when=1"}) {
    SCOPED_TRACE(inject);
    if (kSanitized && strncmp(inject, "write:", 6) == 0) {
      // The sanitizer probes memory with write() calls of its own, which
      // would take the fault; the file-size limit above covers writes.
      continue;
    }
    cacheFile(old, "toolbox.cache");
    const std::vector<std::string> before = dirEntries(temp_.path());
    int status = inChildWithFault(inject, [&] { return writeStatus(path, target); });
    if (status == -1) GTEST_SKIP() << "strace cannot trace a child process here";
    EXPECT_EQ(status, kNotWritten);
    EXPECT_TRUE(readFile(target) == old) << "the old cache was replaced";
    EXPECT_EQ(dirEntries(temp_.path()), before);
  }
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

}  // namespace
