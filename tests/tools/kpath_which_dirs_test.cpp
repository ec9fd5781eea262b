// kpath which files only the listings that can hold an answer. Each
// question is asked twice: as given, and with --from naming the current
// directory, which makes kpath file every listing of the path. Both must
// print the same answers, the same messages and exit the same way, on the
// demo tree, on trees shaped like the integration trees (a big directory,
// a deep nest of package, class and private directories) and on a tree
// mixing every kind of entry the listing meets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;
using bxtools::RunResult;

const std::vector<std::vector<std::string>> kFlagSets = {
    {}, {"-a"}, {"--json"}, {"-a", "--json"}, {"-a", "-l"}, {"-q"}};

std::string joined(const std::vector<std::string>& dirs) {
  std::string list;
  for (const std::string& d : dirs) list += (list.empty() ? "" : ":") + d;
  return list;
}

// Asks every name with every flag set both ways and reports the first
// difference; prefix, when given, is a shell prefix that runs kpath.
void expectSameAnswers(const std::string& home, const std::string& pathList,
                       const std::vector<std::string>& names, const std::string& prefix = "") {
  for (const std::string& name : names) {
    for (const std::vector<std::string>& flags : kFlagSets) {
      std::vector<std::string> args = {"which"};
      args.insert(args.end(), flags.begin(), flags.end());
      args.push_back(name);
      args.insert(args.end(), {"--path", pathList, "--cwd", home});
      std::vector<std::string> everyDir = args;
      everyDir.insert(everyDir.end(), {"--from", home});
      RunResult got, want;
      if (prefix.empty()) {
        got = runKpath(args, home);
        want = runKpath(everyDir, home);
      } else {
        auto script = [&](const std::vector<std::string>& a) {
          std::string s = prefix;
          for (const std::string& word : a) s += " '" + word + "'";
          return s;
        };
        got = bxtools::runShell(script(args), home);
        want = bxtools::runShell(script(everyDir), home);
      }
      std::string question = name + " " + joined(flags);
      EXPECT_EQ(got.out, want.out) << question;
      EXPECT_EQ(got.err, want.err) << question;
      EXPECT_EQ(got.exitCode, want.exitCode) << question;
      if (got.out != want.out || got.err != want.err) return;
    }
  }
}

void touch(const std::string& file) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << file;
  close(fd);
}

TEST(KpathWhichDirs, TheDemoTreeAnswersAsFromEveryDirectory) {
  std::string tree = bxtools::demoTree();
  std::vector<std::string> names = {
      "area",         "Area",          "AREA",   "area.k",   "area.p",    "are",
      "areas",        "mean",          "median", "fft",      "filter",    "plot",
      "helper",       "check",         "main",   "draw",     "Shape",     "Shape.area",
      "Signal",       "Signal.filter", "Circle", "circle",   "perimeter", "geo.distance",
      "geo/distance", "geo.Point",     "geo",    "distance", "private",   "sig",
      "stats",        "nosuch",        "_x",     "9lives"};
  std::string lib = tree + "/lib", base = tree + "/base";
  std::string sig = tree + "/toolbox/sig", stats = tree + "/toolbox/stats";
  expectSameAnswers(tree + "/app", joined({lib, base, sig, stats}), names);
  // Given twice, in another letter case, missing, and the current
  // directory on the path as well.
  expectSameAnswers(tree + "/app",
                    joined({stats, base, tree + "/LIB", lib, tree + "/none", base, tree + "/app"}),
                    names);
}

TEST(KpathWhichDirs, ABigDirectoryAmongManySmallOnesAnswersAsFromEveryDirectory) {
  bxtest::TempDir t;
  std::string big = t.makeDir("big");
  for (int i = 0; i < 5000; ++i) touch(big + "/f" + std::to_string(i) + ".k");
  std::vector<std::string> dirs;
  for (int d = 0; d < 60; ++d) {
    std::string dir = t.makeDir("small/d" + std::to_string(d));
    for (int i = 0; i < 20; ++i) touch(dir + "/g" + std::to_string(d * 20 + i) + ".k");
    dirs.push_back(dir);
    if (d == 30) dirs.push_back(big);
  }
  t.makeDir("home");
  expectSameAnswers(t / "home", joined(dirs),
                    {"f0", "f4999", "F2500", "g0", "g1199", "g600", "g", "f", "nosuch"});
}

TEST(KpathWhichDirs, ADeepNestOfPackagesClassesAndPrivateDirsAnswersAsFromEveryDirectory) {
  bxtest::TempDir t;
  std::string nested = "deep";
  std::string dotted;
  for (int level = 0; level < 12; ++level) {
    std::string package = "p" + std::to_string(level);
    nested += "/+" + package;
    dotted += (dotted.empty() ? "" : ".") + package;
    t.makeFile(nested + "/f" + std::to_string(level) + ".k");
    t.makeFile(nested + "/@C" + std::to_string(level) + "/C" + std::to_string(level) + ".k",
               "classdef C" + std::to_string(level) + "\nend\n");
    t.makeFile(nested + "/private/h" + std::to_string(level) + ".k");
  }
  t.makeFile("flat/p0.k");
  t.makeFile("flat/f0.k");
  t.makeFile("other/unrelated.k");
  t.makeDir("home");
  expectSameAnswers(t / "home", joined({t / "other", t / "deep", t / "flat"}),
                    {"p0", "p0.f0", "p0.p1.f1", dotted + ".f11", dotted + ".C11", "p0.C0",
                     "p0.p1.C1.C1", "f0", "h3", "C5", "unrelated", "p0/p1/f1"});
}

// Every kind of entry and directory the listing meets: names that share a
// beginning or differ in letter case, links to files and directories and
// to nothing, a FIFO, subdirectories, class, package and private
// directories, a directory that cannot be read and a link into it, a file
// given as a directory.
class MixedTree {
 public:
  MixedTree() {
    const std::vector<std::string> files = {"area.k", "Area.k", "areas.k",  "are.p",   "AREA.P",
                                            "mean.k", "x.k",    "area.txt", "meant.k", "a.k",
                                            "b.p",    "m.k",    "Mean.p",   "zarea.k", "z.k"};
    for (int d = 0; d < 40; ++d) {
      std::string dir = t.makeDir("d" + std::to_string(d));
      dirs.push_back(dir);
      for (size_t f = 0; f < files.size(); ++f) {
        if ((d * 7 + static_cast<int>(f) * 3) % 11 == 0) touch(dir + "/" + files[f]);
      }
      switch (d % 10) {
        case 1:
          symlink((t / "d0/area.k").c_str(), (dir + "/linked.k").c_str());
          break;
        case 2:
          symlink((t / "nowhere").c_str(), (dir + "/dangling.k").c_str());
          break;
        case 3:
          mkfifo((dir + "/pipe.k").c_str(), 0644);
          break;
        case 4:
          t.makeFile("d" + std::to_string(d) + "/sub/area.k");
          break;
        case 5:
          t.makeFile("d" + std::to_string(d) + "/@Area/Area.k", "classdef Area\nend\n");
          break;
        case 6:
          t.makeFile("d" + std::to_string(d) + "/+mean/area.k");
          break;
        case 7:
          t.makeFile("d" + std::to_string(d) + "/private/mean.k");
          break;
        case 8:
          symlink((t / "d4").c_str(), (dir + "/linkdir").c_str());
          break;
        case 9:  // cannot be followed by an unprivileged user: a warning
          symlink((t / "closed/area.k").c_str(), (dir + "/hidden.k").c_str());
          break;
        default:
          break;
      }
    }
    std::string closed = t.makeDir("closed");
    touch(closed + "/area.k");
    chmod(closed.c_str(), 0);
    dirs.insert(dirs.begin() + 20, closed);
    dirs.insert(dirs.begin() + 10, t.makeFile("notadir"));
    dirs.insert(dirs.begin() + 5, t / "missing");
    dirs.push_back(dirs[3]);
    home = t.makeDir("home");
    touch(home + "/Meant.k");
  }
  ~MixedTree() { chmod((t / "closed").c_str(), 0755); }

  bxtest::TempDir t;
  std::vector<std::string> dirs;
  std::string home;
  const std::vector<std::string> names = {
      "area", "Area", "AREA",      "areas",   "are",    "mean",  "Mean",   "meant",
      "x",    "a",    "b",         "m",       "z",      "zarea", "linked", "dangling",
      "pipe", "sub",  "mean.area", "linkdir", "nosuch", "Meant"};
};

TEST(KpathWhichDirs, AMixedTreeAnswersAsFromEveryDirectory) {
  MixedTree tree;
  expectSameAnswers(tree.home, joined(tree.dirs), tree.names);
}

TEST(KpathWhichDirs, AMixedTreeAnswersAsFromEveryDirectoryForAnUnprivilegedUser) {
  if (!bxtools::canDropPrivileges()) GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
  MixedTree tree;
  chmod(tree.t.path().c_str(), 0755);
  expectSameAnswers(tree.home, joined(tree.dirs), {"area", "mean", "nosuch"},
                    bxtools::kpathAsNobody());
  // The runs really were nobody's: the closed directory and the link into
  // it are refused.
  RunResult r = bxtools::runShell(
      bxtools::kpathAsNobody() + " which -a area --path '" + joined(tree.dirs) + "'", tree.home);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find(tree.t / "d0/area.k\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Directory permission denied: " + (tree.t / "closed") + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Cannot examine " + (tree.t / "d9/hidden.k") + ": Permission denied\n"),
            std::string::npos)
      << r.err;
}

// A listing handed over empty gives back the names and the attributes it
// replaces: kpath under valgrind loses no block, with directories trimmed
// and directories kept.
TEST(KpathWhichDirs, AnEmptiedListingLeaksNothing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "valgrind cannot run a sanitizer build; LeakSanitizer checks kpath there";
#endif
  if (system("valgrind --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "valgrind is not installed";
  bxtest::TempDir t;
  std::vector<std::string> dirs;
  for (int d = 0; d < 4; ++d) {
    dirs.push_back(t.makeDir("d" + std::to_string(d)));
    touch(dirs.back() + "/other" + std::to_string(d) + ".k");
    touch(dirs.back() + "/more" + std::to_string(d) + ".p");
  }
  touch(dirs[2] + "/target.k");
  t.makeDir("home");
  RunResult r = bxtools::runShell(
      "valgrind -q --leak-check=full --show-leak-kinds=definite,indirect "
      "--errors-for-leak-kinds=definite,indirect --error-exitcode=99 \"$kpath\" which target "
      "--path '" +
          joined(dirs) + "' --cwd home",
      t.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dirs[2] + "/target.k\n");
}

TEST(KpathWhichDirs, EveryDirectoryIsExaminedAndReadWithTheSameCalls) {
  bxtest::TempDir t;
  std::vector<std::string> dirs;
  for (int d = 0; d < 5; ++d) {
    dirs.push_back(t.makeDir("d" + std::to_string(d)));
    touch(dirs.back() + "/other" + std::to_string(d) + ".k");
  }
  touch(dirs[3] + "/target.k");
  t.makeFile("d1/@Target/Target.k", "classdef Target\nend\n");
  symlink((t / "d0/other0.k").c_str(), (t / "d2/linked.k").c_str());
  t.makeDir("home");
  // The file system calls in order, without the program start, the
  // addresses of buffers and the sanitizer runtime's reads of /proc/self,
  // whose number varies from run to run (LeakSanitizer cannot run under
  // strace).
  auto calls = [&](const std::string& extra) {
    return bxtools::runShell(
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e "
        "trace=%file,getdents64 \"$kpath\" which -a target " +
            extra + " --path '" + joined(dirs) +
            "' --cwd home 2>&1 >/dev/null | grep -v -e '^execve' -e '\"/proc/self/' | "
            "sed 's/0x[0-9a-f]*/ADDRESS/g'",
        t.path());
  };
  RunResult trimmed = calls(""), whole = calls("--from home");
  EXPECT_NE(trimmed.out.find("getdents64"), std::string::npos) << trimmed.out;
  EXPECT_EQ(trimmed.out, whole.out);
  EXPECT_EQ(runKpath({"which", "target", "--path", joined(dirs), "--cwd", "home"}, t.path()).out,
            t / "d1/@Target/Target.k\n");
}

}  // namespace
