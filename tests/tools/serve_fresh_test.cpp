// kpath serve answers as a fresh kpath process on the same disk, after the
// changes that used to make a long-running path drift from a fresh one.
// Each tree is dated two seconds back before the server starts, so that
// nothing is read again merely for having changed just now.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fresh_compare.h"

namespace {

using bxtools::ServedAndFresh;
using bxtools::SharedTree;

const std::vector<std::string> kGlobals = {"--path", "lib:base", "--cwd", "app"};

// The names of an ls result's entries, in order.
std::string entryNames(const kpath::JsonValue& ls) {
  std::string names;
  const kpath::JsonValue* entries = ls.find("entries");
  if (entries == nullptr) return "no entries";
  for (const kpath::JsonValue& e : entries->items) {
    names += (names.empty() ? "" : " ") + e.find("name")->text;
  }
  return names;
}

TEST(ServeAsFresh, AnEntryAddedLaterIsFiledWhereAFreshReadPutsIt) {
  struct Case {
    std::vector<std::string> before;
    std::string added;
    std::string method;
    std::string params;
    std::vector<std::string> command;
    std::string first;  // relative: the winner, or the entries of ls
  };
  const std::vector<Case> cases = {
      {{"lib/helper.p"},
       "lib/helper.k",
       "which",
       R"({"name":"helper","all":true})",
       {"which", "-a", "helper"},
       "lib/helper.p"},
      {{"lib/foo.k"},
       "lib/Foo.k",
       "which",
       R"({"name":"foo","all":true})",
       {"which", "-a", "foo"},
       "lib/foo.k"},
      {{"lib/+geo/d.k"},
       "lib/+Geo/d.k",
       "which",
       R"({"name":"geo.d","all":true})",
       {"which", "-a", "geo.d"},
       "lib/+geo/d.k"},
      {{"lib/a.k", "lib/c.k"}, "lib/b.k", "ls", R"({"dir":"lib"})", {"ls", "lib"}, "a.k b.k c.k"},
  };
  for (const Case& c : cases) {
    SharedTree tree;
    for (const std::string& f : c.before) tree.t.makeFile(f);
    tree.t.makeDir("base");
    tree.t.makeDir("app");
    tree.age();
    ServedAndFresh compare(kGlobals, tree.t.path());
    ASSERT_EQ(compare.served(c.method, c.params), compare.fresh(c.command)) << c.added;
    tree.t.makeFile(c.added);
    kpath::JsonValue after = compare.result(c.method, c.params);
    std::string first = c.method == "ls"
                            ? entryNames(after)
                            : after.find("file")->text.substr(tree.t.path().size() + 1);
    EXPECT_EQ(first, c.first) << "after " << c.added;
    EXPECT_EQ(compare.served(c.method, c.params), compare.fresh(c.command)) << c.added;
  }
}

// A directory of the path that cannot be added when the server starts
// joins at its place in the asked order as soon as it can be added, and is
// reported added once.
TEST(ServeAsFresh, APathDirectoryThatAppearsLaterJoinsAtItsPlace) {
  struct Case {
    const char* how;
    bool asNobody;
  };
  for (const Case& c : {Case{"absent", false}, Case{"unreadable", true}}) {
    if (c.asNobody && !bxtools::canDropPrivileges()) {
      GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
    }
    SharedTree tree;
    tree.t.makeFile("base/a.k");
    tree.t.makeDir("app");
    if (c.asNobody) {
      tree.t.makeFile("lib/a.k");
      tree.chmod("lib", 0);
    }
    tree.age();
    ServedAndFresh compare(kGlobals, tree.t.path(), c.asNobody);
    EXPECT_EQ(compare.result("which", R"({"name":"a"})").find("file")->text, tree.t / "base/a.k")
        << c.how;
    EXPECT_EQ(compare.served("path"), compare.fresh({"path"})) << c.how;
    compare.served("refresh");
    if (c.asNobody) {
      tree.chmod("lib", 0755);
    } else {
      tree.t.makeFile("lib/a.k");
    }
    EXPECT_EQ(compare.result("which", R"({"name":"a"})").find("file")->text, tree.t / "lib/a.k")
        << c.how;
    EXPECT_EQ(compare.served("which", R"({"name":"a","all":true})"),
              compare.fresh({"which", "-a", "a"}))
        << c.how;
    std::string path = compare.served("path");
    EXPECT_EQ(path, compare.fresh({"path"})) << c.how;
    EXPECT_LT(path.find(tree.t / "lib"), path.find(tree.t / "base")) << c.how;
    kpath::JsonValue refresh = compare.result("refresh");
    EXPECT_EQ(kpath::compactJson(*refresh.find("added")), "[\"" + (tree.t / "lib") + "\"]")
        << c.how;
    // Once: a directory just made is read again while its stamp is recent,
    // but it is not added again.
    EXPECT_EQ(kpath::compactJson(*compare.result("refresh").find("added")), "[]") << c.how;
  }
}

// A directory whose name holds ';' cannot be passed in a list of
// directories: it joins at its place all the same, the ones after it read
// again.
TEST(ServeAsFresh, ADirectoryNamedWithAListSeparatorJoinsAtItsPlace) {
  SharedTree tree;
  tree.t.makeFile("base/a.k");
  tree.t.makeFile("z/z.k");
  tree.t.makeDir("app");
  tree.age();
  ServedAndFresh compare({"--path", "a;b:base:z", "--cwd", "app"}, tree.t.path());
  EXPECT_EQ(compare.served("path"), compare.fresh({"path"}));
  tree.t.makeFile("a;b/a.k");
  std::string path = compare.served("path");
  EXPECT_EQ(path, compare.fresh({"path"}));
  EXPECT_LT(path.find(tree.t / "a;b"), path.find(tree.t / "base")) << path;
  EXPECT_EQ(compare.result("which", R"({"name":"a"})").find("file")->text, tree.t / "a;b/a.k");
}

// A path directory that a fresh kpath would refuse (unreadable, removed,
// replaced by a file) leaves the path, as it does from a fresh build, and
// comes back at its place when it can be added again.
TEST(ServeAsFresh, APathDirectoryThatCannotBeAddedAnyMoreLeavesThePath) {
  struct Case {
    const char* how;
    bool asNobody;
  };
  for (const Case& c : {Case{"chmod 000", true}, Case{"removed", false}, Case{"a file", false}}) {
    if (c.asNobody && !bxtools::canDropPrivileges()) {
      GTEST_SKIP() << bxtools::unprivilegedRunsUnavailable();
    }
    SharedTree tree;
    tree.t.makeFile("lib/a.k");
    tree.t.makeFile("lib/@C/C.k", "classdef C\nend\n");
    tree.t.makeFile("base/a.k");
    tree.t.makeDir("app");
    tree.age();
    ServedAndFresh compare(kGlobals, tree.t.path(), c.asNobody);
    compare.served("refresh");
    std::string how = c.how;
    if (how == "chmod 000") {
      tree.chmod("lib", 0);
    } else {
      tree.remove("lib");
      if (how == "a file") tree.t.makeFile("lib");
    }
    std::string path = compare.served("path");
    EXPECT_EQ(path, compare.fresh({"path"})) << how;
    EXPECT_EQ(path.find("\"" + (tree.t / "lib") + "\""), std::string::npos) << how;
    EXPECT_EQ(compare.served("which", R"({"name":"a","all":true})"),
              compare.fresh({"which", "-a", "a"}))
        << how;
    kpath::JsonValue refresh = compare.result("refresh");
    EXPECT_EQ(kpath::compactJson(*refresh.find("removed")),
              "[\"" + (tree.t / "lib") + "\", \"" + (tree.t / "lib/@C") + "\"]")
        << how;
    if (how == "chmod 000") {
      tree.chmod("lib", 0755);
    } else {
      tree.remove("lib");
      tree.t.makeFile("lib/a.k");
    }
    EXPECT_EQ(compare.served("path"), compare.fresh({"path"})) << how;
    EXPECT_EQ(compare.result("which", R"({"name":"a"})").find("file")->text, tree.t / "lib/a.k")
        << how;
  }
}

// app/@P is a link to o/@W: when o/@W goes, app holds no class any more
// (its listing is unchanged: the link now leads nowhere); when it comes
// back, app holds it again.
TEST(ServeAsFresh, AClassDirectoryThroughALinkFollowsItsTarget) {
  SharedTree tree;
  tree.t.makeFile("o/@W/W.k", "classdef W\nend\n");
  tree.t.makeFile("app/main.k");
  tree.t.makeDir("lib");
  tree.t.makeDir("base");
  tree.link("../o/@W", "app/@P");
  tree.age();
  ServedAndFresh compare(kGlobals, tree.t.path());
  std::string before = compare.served("path");
  EXPECT_NE(before.find("\"classes\": 1"), std::string::npos) << before;
  tree.remove("o/@W");
  std::string gone = compare.served("path");
  EXPECT_EQ(gone, compare.fresh({"path"}));
  EXPECT_EQ(gone.find("\"classes\": 1"), std::string::npos) << gone;
  EXPECT_EQ(kpath::compactJson(*compare.result("refresh").find("removed")),
            "[\"" + (tree.t / "app/@P") + "\"]");
  tree.t.makeFile("o/@W/W.k", "classdef W\nend\n");
  EXPECT_EQ(compare.served("path"), before);
  EXPECT_EQ(compare.served("ls", R"({"dir":"app/@P"})"), compare.fresh({"ls", "app/@P"}));
}

// A directory changed, read by the server and changed again within one
// second keeps its time stamp (a second's resolution). Stamps may also be
// ahead of time(): file systems take them from a finer clock than the one
// time() reads. The second change is seen whatever the stamp.
TEST(ServeAsFresh, AChangeWithinOneSecondIsSeenWhateverTheStamp) {
  struct Case {
    const char* name;
    long offset;  // of the directory's stamp from time(), in seconds
  };
  for (const Case& c : {Case{"ahead of time()", 1}, Case{"equal to time()", 0}}) {
    SharedTree tree;
    tree.t.makeFile("lib/a0.k");
    tree.t.makeFile("lib/a1.k");
    tree.t.makeDir("base");
    tree.t.makeDir("app");
    tree.age();
    ServedAndFresh compare(kGlobals, tree.t.path());
    long stamp = static_cast<long>(time(nullptr)) + c.offset;
    tree.stamp("lib", stamp);
    EXPECT_EQ(compare.served("ls", R"({"dir":"lib"})"), compare.fresh({"ls", "lib"})) << c.name;
    ASSERT_EQ(unlink((tree.t / "lib/a0.k").c_str()), 0);
    tree.stamp("lib", stamp);
    EXPECT_EQ(entryNames(compare.result("ls", R"({"dir":"lib"})")), "a1.k") << c.name;
    usleep(1500 * 1000);
    EXPECT_EQ(compare.served("ls", R"({"dir":"lib"})"), compare.fresh({"ls", "lib"})) << c.name;
  }
}

// The same on the real clock: changed at the start of a second, read, and
// changed again at once; asked again 1.5 seconds later.
TEST(ServeAsFresh, AChangeWithinOneSecondOnTheRealClockIsSeen) {
  SharedTree tree;
  tree.t.makeFile("lib/a1.k");
  tree.t.makeDir("base");
  tree.t.makeDir("app");
  tree.age();
  ServedAndFresh compare(kGlobals, tree.t.path());
  compare.served("refresh");
  struct timespec now;
  do {
    usleep(5000);
    clock_gettime(CLOCK_REALTIME, &now);
  } while (now.tv_nsec > 100 * 1000 * 1000);
  tree.t.makeFile("lib/a0.k");
  EXPECT_EQ(entryNames(compare.result("ls", R"({"dir":"lib"})")), "a0.k a1.k");
  ASSERT_EQ(unlink((tree.t / "lib/a0.k").c_str()), 0);
  usleep(1500 * 1000);
  EXPECT_EQ(entryNames(compare.result("ls", R"({"dir":"lib"})")), "a1.k");
  EXPECT_EQ(compare.served("ls", R"({"dir":"lib"})"), compare.fresh({"ls", "lib"}));
}

// Names are grouped under the path's case rule: with --case-sensitive,
// foo and Foo are two names, each defined twice.
TEST(ServeAsFresh, ShadowsGroupNamesUnderThePathsCaseRule) {
  SharedTree tree;
  for (const char* f : {"a/foo.k", "b/foo.k", "c/Foo.k", "d/Foo.k"}) tree.t.makeFile(f);
  tree.t.makeDir("app");
  tree.age();
  for (const char* path : {"a:b:c:d", "d:c:b:a"}) {
    ServedAndFresh compare({"--path", path, "--cwd", "app", "--case-sensitive"}, tree.t.path());
    kpath::JsonValue shadows = compare.result("shadows");
    std::string names;
    for (const kpath::JsonValue& s : shadows.find("shadows")->items) {
      names += (names.empty() ? "" : " ") + s.find("name")->text;
    }
    EXPECT_EQ(names, "Foo foo") << path;
    EXPECT_EQ(compare.served("shadows"), compare.fresh({"shadows"})) << path;
  }
  // Ignoring case, one name in four places.
  ServedAndFresh ignoring({"--path", "a:b:c:d", "--cwd", "app"}, tree.t.path());
  kpath::JsonValue one = ignoring.result("shadows");
  ASSERT_EQ(one.find("shadows")->items.size(), 1u);
  EXPECT_EQ(one.find("shadows")->items[0].find("files")->items.size(), 4u);
  EXPECT_EQ(ignoring.served("shadows"), ignoring.fresh({"shadows"}));
}

TEST(ServeAsFresh, ShadowsOfANameAddedLaterFollowTheCaseRule) {
  SharedTree tree;
  tree.t.makeFile("lib/mEAn.k");
  tree.t.makeFile("base/MEAN.p");
  tree.t.makeDir("app");
  tree.age();
  std::vector<std::string> globals = kGlobals;
  globals.push_back("--case-sensitive");
  ServedAndFresh compare(globals, tree.t.path());
  EXPECT_EQ(compare.served("shadows"), R"({"shadows": []})");
  tree.t.makeFile("lib/MEAN.k");
  std::string shadows = compare.served("shadows");
  EXPECT_NE(shadows.find(R"("name": "MEAN")"), std::string::npos) << shadows;
  EXPECT_EQ(shadows, compare.fresh({"shadows"}));
}

}  // namespace
