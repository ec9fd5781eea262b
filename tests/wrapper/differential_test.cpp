// The wrapper answers what the C calls answer: on the demo tree through
// the POSIX host, and on random in-memory trees of every kind of entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "../../host/posix/include/bxkpath/posix_host.h"
#include "support/fake_host.h"
#include "wrapper/wrapper_support.h"

namespace {

// Without the variable the tree is looked for below the working directory. The result may be
// relative, so the test resolves it.
std::string demoTree() {
  const char* source = getenv("BXKPATH_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/examples/demo-tree";
}

TEST(WrapperDifferential, TheDemoTreeThroughThePosixHost) {
  ASSERT_TRUE(kpPosixConfigureHost(nullptr));
  char resolved[4096];
  ASSERT_NE(realpath(demoTree().c_str(), resolved), nullptr);
  // Every directory given to the path and every expected answer starts with this one spelling.
  const std::string tree = resolved;
  auto made = bxkpath::Path::create(bxkpath::PathOptions("demo"));
  ASSERT_TRUE(made) << made.reason();
  bxkpath::Path path = std::move(made).value();
  ASSERT_TRUE(path.setCurrentDir(tree + "/app")) << "cannot enter the demo tree";
  // The order counts: it is the search order when a name exists in more than one directory.
  bxkpath::Status added =
      path.addDirs({tree + "/lib", tree + "/base", tree + "/toolbox/sig", tree + "/toolbox/stats"});
  ASSERT_TRUE(added) << added.reason();

  bxwrap::Queries queries;
  // The names mix plain ones, names qualified with a slash, a different case (AREA) and one meant
  // to be found nowhere, so that misses are compared as well as hits.
  queries.names = {"area", "helper", "Shape", "geo/distance", "geo/Point", "mean",   "fft",
                   "plot", "check",  "draw",  "Circle",       "AREA",      "nothing"};
  // The empty entry stands for a call without a starting directory; the others ask from path,
  // class and private directories.
  queries.froms = {"",
                   tree + "/app",
                   tree + "/lib",
                   tree + "/lib/@Shape",
                   tree + "/toolbox/stats",
                   tree + "/toolbox/stats/private",
                   tree + "/app/private"};
  queries.classNames = {"Shape", "Circle", "geo.Point", "Signal", "area", "geo.Missing"};
  // differences returns its findings as text, so a failure prints them and the empty string means
  // agreement.
  EXPECT_EQ(bxwrap::differences(path, queries), "");

  // A few answers spelled out, so that the comparison compares something.
  EXPECT_EQ(path.find("area").value().file, tree + "/lib/area.k");
  // The lookup names no starting directory; the current directory was set to app above.
  EXPECT_EQ(path.find("helper").value().kind, bxkpath::HitKind::Private);
  EXPECT_EQ(path.classFile("geo.Point").value_or(""), tree + "/lib/+geo/Point.k");
}

class WrapperRandomTrees : public bxtest::FakeHostTest {};

// Decides by name alone, since the files of the random trees need no class text: /r1/d1/Foo.k is a
// class file, /r1/d1/foo.k is not, and a name without a slash never is.
bool classByCapital(const char* fullName) {
  const char* base = strrchr(fullName, '/');
  // isupper is undefined for negative values other than EOF, hence the cast.
  return base != nullptr && isupper(static_cast<unsigned char>(base[1]));
}

TEST_F(WrapperRandomTrees, EveryCallAgreesWithTheCCallsOnRandomTrees) {
  kpSetIsClassFcn(classByCapital);
  // Gathered over all seeds, since a single tree need not hold each kind.
  std::set<bxkpath::HitKind> kindsSeen;  // the trees hold every kind of hit
  size_t classFilesFound = 0;
  // The options below depend on the seed modulo 2, 3, 4 and 5. The least common multiple of these
  // is 60, so seeds 1 to 60 meet each possible combination exactly once.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Host and library are set up anew before a path is made, and a root of its own, such as /r7,
    // keeps the names of one tree apart from those of the next.
    host().reset();
    host().install();
    kpTerminate();
    host().addProcessCwd();
    const std::string root = "/r" + std::to_string(seed);
    bxwrap::RandomTree tree = bxwrap::makeRandomTree(seed, root);
    // The first path owns the process's working directory, which the
    // in-memory host cannot change; the one compared only records its own.
    auto owner = bxkpath::Path::create(bxkpath::PathOptions("owner"));
    // owner is declared before path and so outlives it within each pass.
    ASSERT_TRUE(owner);
    bxkpath::PathOptions options("random");
    // Seed 17, for example, gives IgnoreCase (17 % 3 is 2), no readability check (odd), a frozen
    // prefix (17 % 4 is 1) and the extensions p before k (17 % 5 is 2).
    options.caseRule = seed % 3 == 0 ? bxkpath::CaseRule::Exact : bxkpath::CaseRule::IgnoreCase;
    options.checkReadable = seed % 2 == 0;
    if (seed % 4 == 1) options.preFrozenPrefix = root + "/d1";
    if (seed % 5 == 2) options.extensions = {"p", "k"};
    auto made = bxkpath::Path::create(options);
    ASSERT_TRUE(made) << made.reason();
    bxkpath::Path path = std::move(made).value();
    (void)path.addDirs(tree.pathDirs,
                       seed % 2 == 0 ? bxkpath::Where::End : bxkpath::Where::Beginning);
    // The current directory: sometimes one of the path directories too.
    if (seed % 3 != 1) {
      // The remainder keeps the index in range, provided the tree has at least one path directory.
      // A third of the seeds skip this and set no current directory.
      ASSERT_TRUE(path.setCurrentDir(tree.pathDirs[seed % tree.pathDirs.size()]));
    }
    std::string diff = bxwrap::differences(path, tree.queries);
    EXPECT_EQ(diff, "");
    if (!diff.empty()) break;  // one tree's report is enough to read
    // Asks the wrapper again to note what the tree contained; the comparison with the C calls is
    // already done.
    for (const std::string& from : tree.queries.froms) {
      for (const std::string& name : tree.queries.names) {
        for (const bxkpath::Hit& hit : path.findAll(name, from)) kindsSeen.insert(hit.kind);
      }
    }
    for (const std::string& name : tree.queries.classNames) {
      if (path.classFile(name)) ++classFilesFound;
    }
  }
  // Guards the random trees themselves: if one of the five kinds never turned up, the agreement
  // above would say nothing about it. The message names four of the kinds when they are missing.
  EXPECT_EQ(kindsSeen.size(), 5u) << (kindsSeen.count(bxkpath::HitKind::Package) ? ""
                                                                                 : "no package ")
                                  << (kindsSeen.count(bxkpath::HitKind::Private) ? ""
                                                                                 : "no private ")
                                  << (kindsSeen.count(bxkpath::HitKind::Class) ? "" : "no class ")
                                  << (kindsSeen.count(bxkpath::HitKind::Current) ? "" : "no cwd ");
  // Likewise, agreement on class files would mean little if none had ever been found.
  EXPECT_GT(classFilesFound, 0u);
}

}  // namespace
