// The POSIX host adapter's callbacks on real directories.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../../host/posix/src/allocation.h"
#include "../../host/posix/src/posix_limits.h"
#include "posix_host_runs.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::listDirectory;
using bxtools::Listed;
constexpr unsigned short kFile = KP_POSIX_ATTR_FILE;
constexpr unsigned short kDir = KP_POSIX_ATTR_DIRECTORY;

// Files are made out of order to show the sorting, which goes by bytes: '@' (0x40) comes before
// 'a' (0x61), so @Cls leads. Both a hidden file and a hidden directory are left out.
TEST(PosixReadDirectory, ListsEntriesSortedWithTheirTypesAndWithoutDotNames) {
  bxtest::TempDir t;
  t.makeFile("b.k");
  t.makeFile("a.k");
  t.makeFile(".hidden.k");
  t.makeDir("sub");
  t.makeDir("@Cls");
  t.makeDir(".git");
  bool hadAttributes = false;
  std::vector<Listed> expected = {{"@Cls", kDir}, {"a.k", kFile}, {"b.k", kFile}, {"sub", kDir}};
  EXPECT_EQ(listDirectory(t.path(), &hadAttributes), expected);
  EXPECT_TRUE(hadAttributes);
}

TEST(PosixReadDirectory, AnEmptyDirectoryGivesAnEmptyListingWithoutAttributes) {
  bxtest::TempDir t;
  unsigned short* attributes = reinterpret_cast<unsigned short*>(&t);  // must be reset
  char* names = kpPosixReadDirectory(kpPath(), t.path().c_str(), &attributes);
  ASSERT_NE(names, nullptr);
  // An empty directory is told from a failure by the pointer: an empty string here, null in the
  // next test. The names belong to the caller, who releases them with free().
  EXPECT_EQ(names[0], '\0');
  EXPECT_EQ(attributes, nullptr);
  free(names);
}

TEST(PosixReadDirectory, AMissingDirectoryGivesNull) {
  bxtest::TempDir t;
  unsigned short* attributes = nullptr;
  EXPECT_EQ(kpPosixReadDirectory(kpPath(), (t / "gone").c_str(), &attributes), nullptr);
  EXPECT_EQ(attributes, nullptr);
  std::string file = t.makeFile("f.k");
  EXPECT_EQ(kpPosixReadDirectory(kpPath(), file.c_str(), &attributes), nullptr);
}

TEST(PosixReadDirectory, SymbolicLinksAreListedAsWhatTheyPointAt) {
  bxtest::TempDir t;
  t.makeDir("real");
  t.makeFile("f.k");
  t.makeDir("dir");
  ASSERT_EQ(symlink((t / "real").c_str(), (t / "dir/linked").c_str()), 0);
  ASSERT_EQ(symlink((t / "f.k").c_str(), (t / "dir/g.k").c_str()), 0);
  ASSERT_EQ(symlink((t / "nowhere").c_str(), (t / "dir/dangling.k").c_str()), 0);
  // Links are followed to find the type, so linked counts as a directory. dangling.k has no target
  // to ask and is still listed, as a file.
  std::vector<Listed> expected = {{"dangling.k", kFile}, {"g.k", kFile}, {"linked", kDir}};
  EXPECT_EQ(listDirectory(t / "dir"), expected);
}

TEST(PosixEntryAttribute, TakesTheDirectoryEntryTypeWithoutAsking) {
  bxtest::TempDir t;
  int fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // The entry type is trusted: the names need not even exist.
  EXPECT_EQ(kpPosixEntryAttribute(fd, "none", DT_REG), kFile);
  EXPECT_EQ(kpPosixEntryAttribute(fd, "none", DT_DIR), kDir);
  // A FIFO counts as a file here; it is the class test that keeps such a file from being opened.
  EXPECT_EQ(kpPosixEntryAttribute(fd, "none", DT_FIFO), kFile);
  close(fd);
}

// Some file systems leave the entry type as DT_UNKNOWN, and DT_LNK does not tell what the link
// points at; in both cases the target decides. A dangling link has no target but its own entry
// exists, which gives kFile, while a name with no entry at all gives 0.
TEST(PosixEntryAttribute, AnUnknownTypeIsLookedUpWithStat) {
  bxtest::TempDir t;
  t.makeFile("f.k");
  t.makeDir("d");
  ASSERT_EQ(symlink((t / "d").c_str(), (t / "ld").c_str()), 0);
  ASSERT_EQ(symlink((t / "nowhere").c_str(), (t / "dangling").c_str()), 0);
  int fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(kpPosixEntryAttribute(fd, "f.k", DT_UNKNOWN), kFile);
  EXPECT_EQ(kpPosixEntryAttribute(fd, "d", DT_UNKNOWN), kDir);
  EXPECT_EQ(kpPosixEntryAttribute(fd, "ld", DT_UNKNOWN), kDir);
  EXPECT_EQ(kpPosixEntryAttribute(fd, "ld", DT_LNK), kDir);
  EXPECT_EQ(kpPosixEntryAttribute(fd, "dangling", DT_LNK), kFile);
  EXPECT_EQ(kpPosixEntryAttribute(fd, "dangling", DT_UNKNOWN), kFile);
  // Gone between readdir and the question: left for the library to decide.
  EXPECT_EQ(kpPosixEntryAttribute(fd, "vanished", DT_UNKNOWN), 0);
  close(fd);
}

// A missing name, an empty name and a name below a regular file (ENOTDIR) count as nonexistent, as
// does a regular file, which stat finds but which is no directory. The link to itself fails with
// ELOOP, which is neither absence nor denial, and so gives a failure value of the adapter's own.
TEST(PosixDirAccessibility, MapsWhatStatSays) {
  bxtest::TempDir t;
  std::string file = t.makeFile("f.k");
  ASSERT_EQ(symlink((t / "loop").c_str(), (t / "loop").c_str()), 0);
  EXPECT_EQ(kpPosixDirAccessibility(kpPath(), t.path().c_str()), kpDirAccessible);
  EXPECT_EQ(kpPosixDirAccessibility(kpPath(), (t / "missing").c_str()), kpDirNonexistent);
  EXPECT_EQ(kpPosixDirAccessibility(kpPath(), file.c_str()), kpDirNonexistent);
  EXPECT_EQ(kpPosixDirAccessibility(kpPath(), (file + "/below").c_str()), kpDirNonexistent);
  EXPECT_EQ(kpPosixDirAccessibility(kpPath(), (t / "loop").c_str()), kpPosixDirAccessFailure);
  EXPECT_EQ(kpPosixDirAccessibility(kpPath(), ""), kpDirNonexistent);
}

// Permissions are another user's view: the driver answers as "nobody".
TEST(PosixDirAccessibility, ADirectoryWithoutPermissionIsDenied) {
  REQUIRE_PRIVILEGE_DROP();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  // The user nobody must be able to pass through the tree's top directory, or even the open case
  // would be denied.
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  std::string closed = t.makeDir("closed");
  t.makeDir("closed/inner");
  std::string listOnly = t.makeDir("listonly");  // may be listed, not entered
  std::string open = t.makeDir("open");
  ASSERT_EQ(chmod(closed.c_str(), 0), 0);
  ASSERT_EQ(chmod(listOnly.c_str(), 0744), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  // stat succeeds on closed itself, since its parent can be searched, so that denial needs a check
  // of the directory's own permissions. For closed/inner stat already fails, with EACCES.
  struct Case {
    std::string dir;
    kpDirAccessibility expected;
  } cases[] = {{closed, kpDirPermissionDenied},
               {closed + "/inner", kpDirPermissionDenied},
               {listOnly, kpDirPermissionDenied},
               {open, kpDirAccessible}};
  for (const Case& c : cases) {
    bxtools::ProgramRun run =
        bxtools::runProgram(bxtools::asNobody({bxtools::kDriver, "--access", c.dir}), scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(static_cast<int>(c.expected)) + "\n") << c.dir;
  }
}

TEST(PosixFileTests, ReadableDirectoryModificationTimeAndChangeDirectory) {
  bxtest::TempDir t;
  std::string file = t.makeFile("f.k", "x");
  std::string dir = t.makeDir("d");
  EXPECT_TRUE(kpPosixIsReadable(file.c_str()));
  EXPECT_FALSE(kpPosixIsReadable((t / "missing.k").c_str()));
  EXPECT_TRUE(kpPosixIsDirectory(kpPath(), dir.c_str()));
  EXPECT_FALSE(kpPosixIsDirectory(kpPath(), file.c_str()));
  EXPECT_FALSE(kpPosixIsDirectory(kpPath(), (t / "missing").c_str()));

  // The second entry is the modification time, which is read back in whole seconds. A missing file
  // gives 0, the same as a file stamped at the epoch.
  struct timespec times[2] = {{1234567890, 0}, {1234567890, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(kpPosixModificationTime(kpPath(), file.c_str()), 1234567890L);
  EXPECT_EQ(kpPosixModificationTime(kpPath(), (t / "missing").c_str()), 0L);

  // Declared after t, so it is destroyed first and the process has left the tree before t goes.
  bxtest::ScopedChdir restore(t.path());
  EXPECT_EQ(kpPosixChangeDirectory(dir.c_str()), 0);
  EXPECT_EQ(bxtools::currentDirectory(), dir);
  EXPECT_NE(kpPosixChangeDirectory((t / "missing").c_str()), 0);
  EXPECT_EQ(bxtools::currentDirectory(), dir);
}

// Root may read a file whatever its mode bits say, so the driver puts the question as nobody. The
// 0644 file shows that the other's 0 comes from its mode and not from the way there.
TEST(PosixFileTests, AnUnreadableFileIsNotReadable) {
  REQUIRE_PRIVILEGE_DROP();
  bxtest::TempDir scratch;
  bxtest::TempDir t;
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  std::string closed = t.makeFile("closed.k", "x");
  std::string open = t.makeFile("open.k", "x");
  ASSERT_EQ(chmod(closed.c_str(), 0), 0);
  ASSERT_EQ(chmod(open.c_str(), 0644), 0);
  for (const std::string& file : {closed, open}) {
    bxtools::ProgramRun run =
        bxtools::runProgram(bxtools::asNobody({bxtools::kDriver, "--readable", file}), scratch);
    EXPECT_EQ(run.out, file == open ? "1\n" : "0\n") << file << run.err;
  }
}

class PosixIsClassFile : public ::testing::Test {
 protected:
  bool classFile(const std::string& contents, const std::string& name = "C.k") {
    return kpPosixIsClassFile(dir_.makeFile(name, contents).c_str());
  }
  bxtest::TempDir dir_;
};

TEST_F(PosixIsClassFile, TheFirstWordOutsideCommentsDecides) {
  EXPECT_TRUE(classFile("classdef C\nend\n"));
  EXPECT_TRUE(classFile("  classdef (Sealed) C < handle\nend\n"));
  EXPECT_TRUE(classFile("\n\n% C  A class.\n%   More text.\n\nclassdef C\nend\n"));
  EXPECT_TRUE(classFile("%{\nfunction in a block comment\n%}\nclassdef C\nend\n"));
  // Block comments nest: the depth goes to 1, to 2 at the inner opener, back to 1 at the inner
  // closer, so the function line is still commented, and to 0 at the last closer. Stopping at the
  // first closer would find function and answer no.
  EXPECT_TRUE(classFile("%{\n %{\n nested\n %}\nfunction still commented\n%}\nclassdef C\n"));
  EXPECT_TRUE(
      classFile("\xEF\xBB\xBF"
                "classdef C\r\nend\r\n"));
  // A marker with text after it is a line comment, not a block.
  EXPECT_TRUE(classFile("%{ not alone on its line\nclassdef C\n"));
  EXPECT_TRUE(classFile("classdef P\nend\n", "P.p"));
}

TEST_F(PosixIsClassFile, AnyOtherFirstWordOrFileIsNotAClass) {
  EXPECT_FALSE(classFile("function f()\nend\n"));
  EXPECT_FALSE(classFile("classdefs = 1;\n"));
  EXPECT_FALSE(classFile("x = 1; % classdef\n"));
  EXPECT_FALSE(classFile("%{\nclassdef C\n"));  // the block never closes
  EXPECT_FALSE(classFile("% only comments\n\n"));
  EXPECT_FALSE(classFile(""));
  EXPECT_FALSE(classFile("classdef C\nend\n", "C.txt"));
  EXPECT_FALSE(kpPosixIsClassFile((dir_ / "missing.k").c_str()));
  EXPECT_FALSE(kpPosixIsClassFile(nullptr));
}

// Bytes this process has read with read() so far.
long long bytesReadSoFar() {
  std::string io = bxtools::readFile("/proc/self/io");
  size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : atoll(io.c_str() + at + 7);
}

TEST_F(PosixIsClassFile, OnlyRegularFilesAreOpened) {
  alarm(30);  // opening a FIFO for reading would block: fail instead of hanging
  // All four names end in .k, so only the file type can rule them out. Two are links, so the type
  // must be that of the target; /dev/zero never ends, and reading it would show in the byte count.
  std::string fifo = dir_ / "p.k";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(symlink(fifo.c_str(), (dir_ / "q.k").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir_ / "z.k").c_str()), 0);
  dir_.makeDir("d.k");
  long long before = bytesReadSoFar();
  for (const char* name : {"p.k", "q.k", "z.k", "d.k"}) {
    EXPECT_FALSE(kpPosixIsClassFile((dir_ / name).c_str())) << name;
  }
  EXPECT_LT(bytesReadSoFar() - before, 4096);  // the reads of /proc/self/io only
  // Cancels the pending alarm, which would otherwise end the process during a later test.
  alarm(0);
}

TEST_F(PosixIsClassFile, AtMostTheReadLimitIsRead) {
  const size_t limit = bxposix::kClassTestReadLimit;
  std::string endless(1 << 20, 'x');  // 1 MiB without a newline
  // Each line is 17 bytes and adding stops once 20 or fewer are left to the limit, so the text
  // ends between limit - 20 and limit - 4. classdef then starts inside the limit; 32 spaces push
  // it to limit + 12 or beyond, where it is not seen.
  std::string comments;
  while (comments.size() + 20 < limit) comments += "% a comment line\n";
  long long before = bytesReadSoFar();
  EXPECT_FALSE(classFile(endless));
  EXPECT_TRUE(classFile("classdef C " + endless));
  // Two calls may read up to the limit each; the 4096 leaves room for reading /proc/self/io
  // itself. Writing the 1 MiB files adds nothing, as rchar counts reads only.
  EXPECT_LT(bytesReadSoFar() - before, static_cast<long long>(2 * limit + 4096));
  // The first code line must start within the limit.
  EXPECT_TRUE(classFile(comments + "classdef C\n"));
  EXPECT_FALSE(classFile(comments + std::string(32, ' ') + "classdef C\n"));
}

TEST_F(PosixIsClassFile, WithoutMemoryTheAnswerIsNo) {
  // The file is written before the failure is set up, and the same file gives yes once it is
  // lifted, so the no comes from the failed allocation and not from the contents.
  std::string file = dir_.makeFile("C.k", "classdef C\nend\n");
  bxposix::failAllocationAt(1);
  EXPECT_FALSE(kpPosixIsClassFile(file.c_str()));
  bxposix::failAllocationAt(0);
  EXPECT_TRUE(kpPosixIsClassFile(file.c_str()));
}

// Message lines: the library's warnings reach the installed functions, or
// the line writer with its prefix on the chosen stream.
TEST(PosixInstallHost, MessagesGoToTheFunctionsGiven) {
  bxtest::TempDir t;
  bxtools::installAdapter();
  bxtools::collectedMessages().clear();  // what earlier tests of this process left
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
  ASSERT_NE(path, nullptr);
  kpAddDir(path, (t / "missing").c_str(), kpAddAtEnd);
  // The collected text has no program prefix and no newline, both of which the line writer adds in
  // the next test.
  std::vector<std::string> expected = {"warning: Name is nonexistent or not a directory: " +
                                       (t / "missing")};
  EXPECT_EQ(bxtools::collectedMessages(), expected);
}

TEST(PosixInstallHost, TheLineWriterUsesThePrefixAndStream) {
  bxtest::TempDir t;
  FILE* stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  kpPosixHostOptions options = {"tool", stream, nullptr, nullptr, nullptr, false};
  ASSERT_TRUE(kpPosixInstallHost(&options));
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
  kpAddDir(path, (t / "missing").c_str(), kpAddAtEnd);
  kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);  // duplicate name
  rewind(stream);
  char line[2048];
  std::vector<std::string> lines;
  while (fgets(line, sizeof line, stream) != nullptr) lines.push_back(line);
  fclose(stream);
  std::vector<std::string> expected = {
      "tool: warning: Name is nonexistent or not a directory: " + (t / "missing") + "\n",
      "tool: error: Duplicate path name p specified, cannot construct path\n"};
  EXPECT_EQ(lines, expected);
}

TEST(PosixInstallHost, InstallsTheClassTestUnlessAskedNotTo) {
  bxtest::TempDir t;
  t.makeFile("lib/Shape.k", "classdef Shape\nend\n");
  static const char* extensions[] = {"k", nullptr};
  kpSetIsClassFcn(nullptr);  // the class test is process-wide: start without one
  kpPosixHostOptions options = {"t", nullptr, nullptr, nullptr, nullptr, false};
  ASSERT_TRUE(kpPosixInstallHost(&options));
  kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCasePathSetting, false);
  kpAddDir(path, (t / "lib").c_str(), kpAddAtEnd);
  // The last field of options is false, so no class test is there and Shape.k is not taken for a
  // class. The same path says yes after the null install, with no refresh between, so the earlier
  // no is not kept.
  EXPECT_FALSE(kpDoesClassFileExist(path, "Shape", extensions));
  ASSERT_TRUE(kpPosixInstallHost(nullptr));
  EXPECT_TRUE(kpDoesClassFileExist(path, "Shape", extensions));
}

}  // namespace
