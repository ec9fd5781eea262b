// kpath which, class and shadows on real trees: package classes by their
// name, files and class directories that cannot be read, names too long,
// several names, JSON parsed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "json_parse.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::runKpath;

// The check is EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. After a parse error the caller carries on with whatever v holds, and the failure shows
// the parser's message and the raw output.
bxtools::JsonValue parsed(const bxtools::RunResult& r) {
  bxtools::JsonValue v;
  std::string error;
  EXPECT_TRUE(bxtools::parseJson(r.out, v, error)) << error << "\n" << r.out;
  return v;
}

TEST(KpathWhich, APackageClassByItsNameGivesItsConstructorAsClassDoes) {
  bxtest::TempDir t;
  t.makeFile("one/+a/+b/@C/C.k", "classdef C\nend\n");
  t.makeFile("one/+a/+b/@C/m.k");
  t.makeFile("two/+a/+b/C.k", "function C\nend\n");  // a function of the same name, later
  t.makeFile("two/+a/+b/f.k");
  t.makeDir("home");
  std::string path = (t / "one") + ":" + (t / "two");
  // The output of class is fixed here to one exact line, then serves as the expected value for
  // which, so the two commands cannot drift apart unnoticed.
  bxtools::RunResult klass = runKpath({"class", "a.b.C", "--path", path}, t / "home");
  ASSERT_EQ(klass.out, t / "one/+a/+b/@C/C.k\n");
  for (const char* name : {"a.b.C", "a/b/C"}) {
    EXPECT_EQ(runKpath({"which", name, "--path", path}, t / "home").out, klass.out) << name;
  }
  // With -a the function file in the second tree is listed too, after the constructor, in path
  // order.
  EXPECT_EQ(runKpath({"which", "-a", "a.b.C", "--path", path}, t / "home").out,
            (t / "one/+a/+b/@C/C.k\n") + (t / "two/+a/+b/C.k\n"));
  // A package function stays what it was; the full constructor name too.
  EXPECT_EQ(runKpath({"which", "a.b.f", "--path", path}, t / "home").out, t / "two/+a/+b/f.k\n");
  EXPECT_EQ(runKpath({"which", "a.b.C.C", "--path", path}, t / "home").out,
            t / "one/+a/+b/@C/C.k\n");
  // With the order reversed, class still gives the class directory's
  // constructor, and so does which.
  std::string reversed = (t / "two") + ":" + (t / "one");
  // Tree two now comes first, so path order alone would give its function file C.k. The class
  // directory has to win from the later entry.
  bxtools::RunResult reversedClass = runKpath({"class", "a.b.C", "--path", reversed}, t / "home");
  EXPECT_EQ(reversedClass.out, t / "one/+a/+b/@C/C.k\n");
  EXPECT_EQ(runKpath({"which", "a.b.C", "--path", reversed}, t / "home").out, reversedClass.out);
}

TEST(KpathWhich, SeveralNamesInJsonAreAListOfTheObjectsOfEach) {
  std::string tree = bxtools::demoTree();
  std::string path = tree + "/lib:" + tree + "/base";
  bxtools::RunResult r =
      runKpath({"which", "--json", "-a", "area", "nosuch", "--path", path}, tree + "/app");
  // One name without a file is enough for status 1, even though area is found.
  EXPECT_EQ(r.exitCode, 1);
  bxtools::JsonValue v = parsed(r);
  ASSERT_EQ(v.type, bxtools::JsonValue::Array);
  ASSERT_EQ(v.size(), 2u);
  // The same query for area alone gives a bare object instead of an array. Its file must equal
  // that of the first array element, which also shows that the elements follow the order of the
  // arguments.
  bxtools::RunResult one =
      runKpath({"which", "--json", "-a", "area", "--path", path}, tree + "/app");
  bxtools::JsonValue first = parsed(one);
  EXPECT_EQ(v[0]["file"].text, first["file"].text);
  EXPECT_EQ(v[0]["candidates"].size(), 2u);
  EXPECT_EQ(v[1]["name"].text, "nosuch");
  EXPECT_EQ(v[1]["file"].type, bxtools::JsonValue::Null);
}

TEST(KpathWhich, TheCurrentDirectoryOnThePathIsOneFileMarkedBothWays) {
  bxtest::TempDir t;
  t.makeFile("d/f.k");
  t.makeFile("e/f.k");
  std::string path = (t / "d") + ":" + (t / "e");
  // The directory d is given twice, as the relative --cwd and as an absolute path entry, and e
  // once. That makes two candidates, not three: d/f.k is found as "cwd" with "path" under "also",
  // while e/f.k has no "also" because it is reached one way.
  bxtools::RunResult r =
      runKpath({"which", "-a", "--json", "f", "--cwd", "d", "--path", path}, t.path());
  bxtools::JsonValue v = parsed(r);
  ASSERT_EQ(v["candidates"].size(), 2u);
  EXPECT_EQ(v["candidates"][0]["file"].text, t / "d/f.k");
  EXPECT_EQ(v["candidates"][0]["kind"].text, "cwd");
  ASSERT_EQ(v["candidates"][0]["also"].size(), 1u);
  EXPECT_EQ(v["candidates"][0]["also"][0].text, "path");
  EXPECT_FALSE(v["candidates"][1].has("also"));
  // The same directory through a link is the same place.
  ASSERT_EQ(symlink((t / "d").c_str(), (t / "alias").c_str()), 0);
  // If alias and d counted as two places, f would seem to shadow itself and the output would not
  // be empty.
  EXPECT_EQ(runKpath({"shadows", "--cwd", "alias", "--path", t / "d"}, t.path()).out, "");
}

TEST(KpathShadows, NamesDifferingInCaseAreOneNameUnlessCaseSensitive) {
  bxtest::TempDir t;
  t.makeFile("a/test_Poisson.k");
  t.makeFile("b/test_poisson.k");
  t.makeDir("home");
  std::string path = (t / "a") + ":" + (t / "b");
  // The two files differ only in the case of one letter. The folded entry takes its name from the
  // first file on the path, while each file keeps its own spelling.
  bxtools::RunResult folded = runKpath({"shadows", "--json", "--path", path}, t / "home");
  bxtools::JsonValue v = parsed(folded);
  ASSERT_EQ(v["shadows"].size(), 1u);
  EXPECT_EQ(v["shadows"][0]["name"].text, "test_Poisson");
  ASSERT_EQ(v["shadows"][0]["files"].size(), 2u);
  EXPECT_EQ(v["shadows"][0]["files"][1]["file"].text, t / "b/test_poisson.k");
  // Compared exactly, each name has a single file, so there is nothing to report and the output is
  // empty.
  bxtools::RunResult exact = runKpath({"shadows", "--case-sensitive", "--path", path}, t / "home");
  EXPECT_EQ(exact.out, "");
}

// Run as nobody: root reads every file whatever its mode.
TEST(KpathWhich, AFileThatCannotBeReadIsSkippedWithAWarning) {
  bxtest::TempDir t;
  t.makeFile("a/f.k");
  t.makeFile("b/f.k");
  t.makeFile("b/g.k");
  t.makeDir("home");
  // The broken link sits in the first directory, so which meets it before the real b/g.k.
  // Following it fails for root as well, so this part needs no change of user.
  ASSERT_EQ(symlink((t / "nowhere.k").c_str(), (t / "a/g.k").c_str()), 0);
  std::string path = (t / "a") + ":" + (t / "b");
  bxtools::RunResult dangling = runKpath({"which", "g", "--path", path}, t / "home");
  EXPECT_EQ(dangling.out, t / "b/g.k\n");
  EXPECT_EQ(dangling.err,
            "kpath: warning: " + (t / "a/g.k") +
                ": skipped: a symbolic link to nothing (No such file or directory)\n");

  // The skip stands here and not at the top, so that the broken link is still tested where
  // privileges cannot be dropped.
  if (!bxtools::canDropPrivileges()) GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
  // The unprivileged user has to pass through the temporary directory to reach the trees. Without
  // this the failure could come from the directory and not from the mode of f.k.
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((t / "a/f.k").c_str(), 0), 0);
  // This command goes through a shell, hence the single quotes around the path.
  bxtools::RunResult r =
      bxtools::runShell(bxtools::kpathAsNobody() + " which f --path '" + path + "'", t / "home");
  // A skipped file costs a warning but not the exit status, since b/f.k still answers.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, t / "b/f.k\n");
  EXPECT_EQ(r.err, "kpath: warning: " + (t / "a/f.k") + ": skipped: Permission denied\n");
  // A file after the winner is not mentioned without -a.
  ASSERT_EQ(chmod((t / "a/f.k").c_str(), 0644), 0);
  // The roles are swapped: a/f.k is readable again and wins, and the unreadable file now comes
  // after it. The empty error output shows that it was not reported.
  ASSERT_EQ(chmod((t / "b/f.k").c_str(), 0), 0);
  r = bxtools::runShell(bxtools::kpathAsNobody() + " which f --path '" + path + "'", t / "home");
  EXPECT_EQ(r.out, t / "a/f.k\n");
  EXPECT_EQ(r.err, "");
}

TEST(KpathClass, AClassDirectoryThatCannotBeReadIsNamedInAWarning) {
  if (!bxtools::canDropPrivileges()) GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
  bxtest::TempDir t;
  t.makeFile("lib/@Cls/Cls.k", "classdef Cls\nend\n");
  t.makeFile("lib/+p/@Q/Q.k", "classdef Q\nend\n");
  t.makeDir("home");
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  // Mode 0 is put on the class directories after their files are made. Their names can still be
  // seen in lib and +p, but their contents cannot be listed, so the warning has to name the
  // directory and not a file.
  ASSERT_EQ(chmod((t / "lib/@Cls").c_str(), 0), 0);
  ASSERT_EQ(chmod((t / "lib/+p/@Q").c_str(), 0), 0);
  for (const std::string& name : {std::string("Cls"), std::string("p.Q")}) {
    bxtools::RunResult r = bxtools::runShell(
        bxtools::kpathAsNobody() + " class " + name + " --path '" + (t / "lib") + "'", t / "home");
    std::string dir = name == "Cls" ? t / "lib/@Cls" : t / "lib/+p/@Q";
    EXPECT_EQ(r.exitCode, 1) << name;
    // Both messages are searched for separately, so neither their order nor other output matters.
    // The warning explains why the lookup then ends with no definition found.
    EXPECT_NE(r.err.find("kpath: warning: Cannot read directory " + dir + ": Permission denied\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("kpath: " + name + ": no class definition found\n"), std::string::npos)
        << r.err;
  }
}

TEST(KpathWhich, ANameTooLongForAnyFileSaysNameTooLong) {
  bxtest::TempDir t;
  t.makeFile("lib/f.k");
  struct Case {
    std::string name;
    std::string why;
  };
  // The first name breaks both limits, and the total length is what gets reported. The second is
  // one byte over the limit for an element. The third has 304 bytes in all, well under 1024, so
  // only its 300-byte element after the dot is at fault.
  std::vector<Case> cases = {
      {std::string(2000, 'x'), "(2000 bytes; at most 1024)"},
      {std::string(256, 'y'), "(an element of 256 bytes; at most 255)"},
      {"pkg." + std::string(300, 'z'), "(an element of 300 bytes; at most 255)"},
  };
  for (const Case& c : cases) {
    bxtools::RunResult r = runKpath({"which", c.name, "f", "--path", t / "lib"}, t.path());
    // The name that is too long sets status 2 although f is found.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, t / "lib/f.k\n");  // the other name still answers
    // The message quotes just the first 40 bytes of the name; for the third case that is "pkg."
    // and 36 z's.
    EXPECT_EQ(r.err, "kpath: error: which: name too long: " + c.name.substr(0, 40) + "... " +
                         c.why + "\n");
  }
  // class takes the same limits.
  bxtools::RunResult klass = runKpath({"class", cases[0].name, "--path", t / "lib"}, t.path());
  EXPECT_EQ(klass.exitCode, 2);
  EXPECT_EQ(klass.err, "kpath: error: class: name too long: " + cases[0].name.substr(0, 40) +
                           "... " + cases[0].why + "\n");
  // 255 bytes is a name a file can have.
  std::string longest(255 - 2, 'w');
  // The name has 253 bytes, and ".k" brings the file name to exactly 255, so the lookup must
  // accept it.
  t.makeFile("lib/" + longest + ".k");
  EXPECT_EQ(runKpath({"which", longest, "--path", t / "lib"}, t.path()).out,
            t / ("lib/" + longest + ".k\n"));
}

}  // namespace
