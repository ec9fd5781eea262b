// Directory iterators and name iterators, driven directly.
#include "search/iterators.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dir/items.h"
#include "host/limits.h"
#include "path/path_mgr.h"
#include "search/search.h"
#include "search/search_test_support.h"

namespace bxtest {
namespace {

// Five category bits, as the cases below show: 0x1 files, 0x2 packages, 0x4 classes, 0x8 private
// directories, 0x10 other subdirectories. From low to high they are also in the order in which one
// directory is walked.
constexpr uint32_t kAllDirCategories = 0x1F;
constexpr uint32_t kAllNameCategories = 0x7FF;

// The iterators come from new but are given back through release(), so the default deleter, which
// calls delete, does not fit. The two overloads let one deleter serve both iterator bases.
struct IteratorRelease {
  void operator()(PathItemIteratorImpl* it) const { it->release(); }
  void operator()(NameIteratorImpl* it) const { it->release(); }
};
using DirIter = std::unique_ptr<PathItemIteratorImpl, IteratorRelease>;
using NameIter = std::unique_ptr<NameIteratorImpl, IteratorRelease>;

std::string fullName(PathItemInfo* item) {
  char buffer[kFullNameBufferSize];
  return fullNameOf(item, buffer);
}

// Every entry the iterator gives under mask, until it returns null.
std::vector<std::string> drain(PathItemIteratorImpl* it, uint32_t mask) {
  std::vector<std::string> names;
  // The bound turns an iterator that fails to end into a list that is too long, not a test that
  // hangs. With fewer entries than that, the iterator has returned null once, which matters to
  // tests that go on using it.
  for (int i = 0; i < 100; ++i) {
    PathItemInfo* entry = it->next(mask);
    if (entry == nullptr) break;
    names.push_back(fullName(entry));
  }
  return names;
}

// Which of the two masks counts depends on the iterator: below, the directory-scoped one is driven
// by dirMask with nameMask 0, while the general one is narrowed by nameMask.
std::vector<std::string> drain(NameIteratorImpl* it, uint32_t nameMask,
                               uint32_t dirMask = kAllDirCategories) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    PathItemInfo* entry = it->next(nameMask, dirMask);
    if (entry == nullptr) break;
    names.push_back(fullName(entry));
  }
  return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class DirIteratorTest : public SearchTest {
 protected:
  PathAllDirItemInfo* item(kpPath path, const char* name) { return dirNamed(path, name).get(); }
};

TEST_F(DirIteratorTest, EveryWalkerOfAPathWithOneEmptyDirectoryEndsAtOnce) {
  host().addDir("/cwd");
  kpPath path = makePath("/cwd", {});
  PathMgr* mgr = path.get();
  std::vector<std::function<PathItemIteratorImpl*()>> factories = {
      [&] { return new SpecificDirIteratorImpl(item(path, "/cwd")); },
      [&] { return new PathDirIteratorImpl(mgr, 0); },
      [&] { return new PrivateDirIteratorImpl(mgr, 0); },
      [&] { return new MethodDirIteratorImpl(mgr, 0); },
      [&] { return new ConstructorIteratorImpl(mgr, true); },
  };
  for (size_t i = 0; i < factories.size(); ++i) {
    DirIter it(factories[i]());
    EXPECT_EQ(it->next(kAllDirCategories), nullptr) << "walker " << i;
  }
}

TEST_F(DirIteratorTest, OneDirectoryIsWalkedCategoryByCategoryUnderTheMask) {
  // With attributes in the listing, /a/sub is known as a directory from the start. Without them a
  // directory with a plain name looks like a file, as a name iterator test below shows.
  host().setAttributesByDefault(true);
  host().addTree(
      {"/cwd/", "/a/f.k", "/a/sub/", "/a/private/p.k", "/a/@cls/m.k", "/a/+pkg/g.k", "/a/g.k"});
  kpPath path = makePath("/cwd", {"/a"});
  // Mask 0x6 is 0x2 | 0x4 and gives the package and the class; 0x1E lacks 0x1 and so leaves out
  // the two files. Deeper files such as /a/private/p.k are in no expected list, since the walk
  // covers one level.
  struct Case {
    uint32_t mask;
    std::vector<std::string> expected;
  } cases[] = {
      {kAllDirCategories, {"/a/f.k", "/a/g.k", "/a/+pkg", "/a/@cls", "/a/private", "/a/sub"}},
      {0x1, {"/a/f.k", "/a/g.k"}},
      {0x6, {"/a/+pkg", "/a/@cls"}},
      {0x8, {"/a/private"}},
      {0x1E, {"/a/+pkg", "/a/@cls", "/a/private", "/a/sub"}},
      {0x0, {}},
  };
  for (const Case& c : cases) {
    // A fresh iterator per case: the walk does not go back, so one that an earlier case had
    // drained would have nothing left to give.
    DirIter it(new SpecificDirIteratorImpl(item(path, "/a")));
    EXPECT_EQ(drain(it.get(), c.mask), c.expected) << "mask " << c.mask;
  }
}

TEST_F(DirIteratorTest, AChangedMaskNeverGoesBackAndExhaustionStays) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/f.k", "/a/g.k", "/a/+pkg/", "/a/sub/"});
  kpPath path = makePath("/cwd", {"/a"});
  DirIter it(new SpecificDirIteratorImpl(item(path, "/a")));
  EXPECT_EQ(fullName(it->next(0x1)), "/a/f.k");
  // Subdirectories only: the rest of the files and the packages are passed.
  EXPECT_EQ(fullName(it->next(0x10)), "/a/sub");
  EXPECT_EQ(it->next(kAllDirCategories), nullptr);
  EXPECT_EQ(it->next(kAllDirCategories), nullptr);

  DirIter walk(new PathDirIteratorImpl(path.get(), 0));
  // Mask 0 matches nothing but still carries the walk over both directories to the end, so the
  // full mask afterwards finds nothing left.
  EXPECT_EQ(drain(walk.get(), 0x0), std::vector<std::string>{});
  EXPECT_EQ(walk->next(kAllDirCategories), nullptr);
}

TEST_F(DirIteratorTest, StartPositionOneLeavesOutTheCurrentDirectory) {
  host().addTree(
      {"/cwd/f.k", "/cwd/private/p.k", "/cwd/@c/c.k", "/a/f.k", "/a/private/p.k", "/a/@c/c.k"});
  kpPath path = makePath("/cwd", {"/a"});
  PathMgr* mgr = path.get();
  // The three walkers take the same start position: 0 begins at the current directory /cwd, 1 at
  // /a, the first directory added. The two directories have the same shape, so the expected lists
  // differ just by the /cwd entry.
  struct Case {
    const char* walker;
    std::function<PathItemIteratorImpl*(int32_t)> make;
    std::vector<std::string> from0;
    std::vector<std::string> from1;
  } cases[] = {
      {"path",
       [&](int32_t s) { return new PathDirIteratorImpl(mgr, s); },
       {"/cwd/f.k", "/a/f.k"},
       {"/a/f.k"}},
      {"private",
       [&](int32_t s) { return new PrivateDirIteratorImpl(mgr, s); },
       {"/cwd/private/p.k", "/a/private/p.k"},
       {"/a/private/p.k"}},
      {"method",
       [&](int32_t s) { return new MethodDirIteratorImpl(mgr, s); },
       {"/cwd/@c/c.k", "/a/@c/c.k"},
       {"/a/@c/c.k"}},
  };
  for (const Case& c : cases) {
    DirIter zero(c.make(0));
    DirIter one(c.make(1));
    EXPECT_EQ(drain(zero.get(), 0x1), c.from0) << c.walker;
    EXPECT_EQ(drain(one.get(), 0x1), c.from1) << c.walker;
  }
}

TEST_F(DirIteratorTest, APrivateDirectoryComesAfterClassesAndBeforeSubdirectories) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/sub/", "/a/private/", "/a/@c/", "/a/f.k"});
  kpPath path = makePath("/cwd", {"/a"});
  DirIter it(new PathDirIteratorImpl(path.get(), 1));
  EXPECT_EQ(drain(it.get(), 0x1C), (std::vector<std::string>{"/a/@c", "/a/private", "/a/sub"}));
}

TEST_F(DirIteratorTest, AppendedDirectoriesReachOnlyThePathWalker) {
  host().addTree(
      {"/cwd/", "/a/f.k", "/b/g.k", "/b/private/p.k", "/b/@c/c.k", "/b/@d/d.k", "/c/h.k"});
  kpPath path = makePath("/cwd", {"/a"});
  PathMgr* mgr = path.get();
  DirIter walk(new PathDirIteratorImpl(mgr, 0));
  DirIter privates(new PrivateDirIteratorImpl(mgr, 0));
  DirIter methods(new MethodDirIteratorImpl(mgr, 0));
  // Positions 0 and 1 are /cwd and /a. The call that returns null meets the end at 2 and leaves
  // the walker at 3, so draining up to the null matters here.
  EXPECT_EQ(drain(walk.get(), 0x1), std::vector<std::string>{"/a/f.k"});
  EXPECT_EQ(privates->next(0x1), nullptr);
  EXPECT_EQ(methods->next(0x1), nullptr);

  // The exhausted path walker stands one past the end it met: a directory
  // appended there is passed over, one appended beyond it is reached.
  kpAddDir(path, "/b", kpAddAtEnd);
  kpAddDir(path, "/c", kpAddAtEnd);
  EXPECT_EQ(drain(walk.get(), 0x1), std::vector<std::string>{"/c/h.k"});
  // The other two walkers stay at their end, although /b has a private directory and two class
  // directories that they would have walked had it been there from the start.
  EXPECT_EQ(privates->next(0x1), nullptr);
  EXPECT_EQ(methods->next(0x1), nullptr);
}

TEST_F(DirIteratorTest, MethodWalkerGoesDirectoryByDirectoryAndClassByClass) {
  host().addTree({"/cwd/@A/x.k", "/cwd/@B/y.k", "/cwd/@B/z.k", "/a/f.k", "/b/@C/w.k"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  DirIter it(new MethodDirIteratorImpl(path.get(), 0));
  EXPECT_EQ(drain(it.get(), kAllDirCategories),
            (std::vector<std::string>{"/cwd/@A/x.k", "/cwd/@B/y.k", "/cwd/@B/z.k", "/b/@C/w.k"}));
}

TEST_F(DirIteratorTest, ConstructorWalkerYieldsEachClassConstructorInPathOrder) {
  host().addTree(
      {"/cwd/", "/a/@Q/helper.k", "/a/@Q/Q.k", "/a/@R/other.k", "/a/@S/s.k", "/b/@Q/Q.p"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  // A constructor is the file whose base name equals the class name without the @: Q.k in @Q, but
  // not helper.k. The extension does not matter, so Q.p in /b counts too.
  struct Case {
    bool caseFlag;
    std::vector<std::string> expected;
  } cases[] = {
      {true, {"/a/@Q/Q.k", "/b/@Q/Q.p"}},
      // Ignoring case, s.k is the constructor of @S.
      {false, {"/a/@Q/Q.k", "/a/@S/s.k", "/b/@Q/Q.p"}},
  };
  for (const Case& c : cases) {
    DirIter it(new ConstructorIteratorImpl(path.get(), c.caseFlag));
    // Without the file category nothing is given and nothing advances.
    EXPECT_EQ(it->next(0x1E), nullptr);
    // The refused call above left the iterator at the start, so the full list still comes. The
    // walker of one directory differs: there a narrow mask uses up what it passes.
    EXPECT_EQ(drain(it.get(), 0x1), c.expected) << "case flag " << c.caseFlag;
  }
}

// ---- Name iterators.

class NameIteratorTest : public SearchTest {};

TEST_F(NameIteratorTest, ANameNoEntryCarriesGivesNothing) {
  host().addTree({"/cwd/f.k", "/a/@f/f.k", "/a/private/f.k"});
  kpPath path = makePath("/cwd", {"/a"});
  PathMgr* mgr = path.get();
  NameIter general(new GeneralNameIteratorImpl(mgr, "nosuch", SearchKindAll, true));
  NameIter scoped(new DirScopeNameIteratorImpl(mgr, "nosuch", dirNamed(path, "/a").get(), true));
  NameIter constructors(new ConstructorNameIteratorImpl(mgr, "nosuch", true));
  EXPECT_EQ(general->next(kAllNameCategories, kAllDirCategories), nullptr);
  EXPECT_EQ(scoped->next(kAllNameCategories, kAllDirCategories), nullptr);
  EXPECT_EQ(constructors->next(kAllNameCategories, kAllDirCategories), nullptr);
}

TEST_F(NameIteratorTest, TheCaseFlagDecidesWhichLetterCaseVariantsMatch) {
  host().addTree({"/cwd/", "/a/Foo.k", "/a/FOO.p", "/a/foo.m"});
  kpPath path = makePath("/cwd", {"/a"});
  struct Case {
    bool caseFlag;
    std::vector<std::string> expected;
  } cases[] = {
      {false, {"/a/FOO.p", "/a/Foo.k", "/a/foo.m"}},
      {true, {"/a/foo.m"}},
  };
  for (const Case& c : cases) {
    NameIter it(new GeneralNameIteratorImpl(path.get(), "foo", SearchKindAll, c.caseFlag));
    EXPECT_EQ(sorted(drain(it.get(), kAllNameCategories)), c.expected) << c.caseFlag;
  }
}

// One entry named foo in nearly every same-name list, each in a directory
// of its own position so that the expected orders are plain.
class NameKindOrderTest : public NameIteratorTest {
 protected:
  // The base SetUp runs first, because host() is used right after it. Attributes are switched on
  // before the tree is added, so that /b/foo is listed as a subdirectory and not taken for a file.
  void SetUp() override {
    NameIteratorTest::SetUp();
    host().setAttributesByDefault(true);
    host().addTree({"/cwd/foo.k", "/a/foo.k", "/a/private/foo.k", "/a/@foo/foo.k", "/b/+pkg/foo.k",
                    "/b/+foo/", "/b/foo/", "/c/+pkg/+foo/", "/c/+pkg/@foo/", "/d/foo/"});
    path_ = makePath("/cwd", {"/a", "/b", "/c", "/d/foo"});
  }
  kpPath path_;
};

TEST_F(NameKindOrderTest, EachSearchKindVisitsItsListsInItsOrder) {
  const std::vector<std::string> all = {
      "/cwd/foo.k",       "/a/foo.k",     "/a/@foo/foo.k", "/b/+pkg/foo.k",
      "/a/private/foo.k", "/b/foo",       "/b/+foo",       "/a/@foo",
      "/c/+pkg/+foo",     "/c/+pkg/@foo", "/d/foo"};
  std::vector<std::string> pathOnly(all.begin() + 1, all.end());
  // Visible leaves out nested files and puts the path directory /d/foo right after the top-level
  // files, where All has it last. Method begins with files in class and package directories. The
  // Private and Dir kinds get nothing from this iterator.
  struct Case {
    int kind;
    std::vector<std::string> expected;
  } cases[] = {
      {SearchKindAll, all},
      {SearchKindPathOnly, pathOnly},
      {SearchKindVisible, {"/cwd/foo.k", "/a/foo.k", "/d/foo", "/b/foo", "/b/+foo", "/a/@foo"}},
      {SearchKindMethod, {"/a/@foo/foo.k", "/b/+pkg/foo.k", "/a/@foo"}},
      {SearchKindPrivate, {}},
      {SearchKindDir, {}},
  };
  for (const Case& c : cases) {
    NameIter it(new GeneralNameIteratorImpl(path_.get(), "foo", c.kind, true));
    EXPECT_EQ(drain(it.get(), kAllNameCategories), c.expected) << "kind " << c.kind;
  }
}

TEST_F(NameKindOrderTest, ListsPassedOverUnderANarrowMaskAreNotRevisited) {
  NameIter it(new GeneralNameIteratorImpl(path_.get(), "foo", SearchKindAll, true));
  // Nested files only: the top-level files' list is consumed unvisited.
  EXPECT_EQ(fullName(it->next(1u << NameCategoryNestedFiles, 0)), "/a/@foo/foo.k");
  // The walk resumes in the list where it stood, so /cwd/foo.k and /a/foo.k are gone for good,
  // while /b/+pkg/foo.k, the next nested file, still comes.
  EXPECT_EQ(drain(it.get(), kAllNameCategories),
            (std::vector<std::string>{"/b/+pkg/foo.k", "/a/private/foo.k", "/b/foo", "/b/+foo",
                                      "/a/@foo", "/c/+pkg/+foo", "/c/+pkg/@foo", "/d/foo"}));
  EXPECT_EQ(it->next(kAllNameCategories, kAllDirCategories), nullptr);
}

TEST_F(NameIteratorTest, TheGeneralWalkFollowsPathOrder) {
  host().addTree({"/cwd/foo.k", "/a/foo.k", "/b/bar.k", "/c/foo.k"});
  kpPath path = makePath("/cwd", {"/a", "/b", "/c"});
  NameIter all(new GeneralNameIteratorImpl(path.get(), "foo", SearchKindAll, true));
  NameIter pathOnly(new GeneralNameIteratorImpl(path.get(), "foo", SearchKindPathOnly, true));
  EXPECT_EQ(drain(all.get(), kAllNameCategories),
            (std::vector<std::string>{"/cwd/foo.k", "/a/foo.k", "/c/foo.k"}));
  EXPECT_EQ(drain(pathOnly.get(), kAllNameCategories),
            (std::vector<std::string>{"/a/foo.k", "/c/foo.k"}));
}

TEST_F(NameIteratorTest, AFileThatIsADirectoryIsConvertedAndTheWalkGoesOn) {
  // Without listing attributes the directory /a/g looks like a file.
  host().addTree({"/cwd/", "/a/g.k", "/a/g/", "/a/g.p", "/a/g.m"});
  kpPath path = makePath("/cwd", {"/a"});
  // Clears what setting up the path may have logged, so that the counts below cover the walk
  // alone.
  host().resetCalls();
  NameIter scoped(new DirScopeNameIteratorImpl(path.get(), "g", dirNamed(path, "/a").get(), true));
  // 0x11 is files plus subdirectories. The candidate /a/g is checked, taken out of the files and
  // then given last, as a subdirectory, so it appears once.
  EXPECT_EQ(drain(scoped.get(), 0, 0x11),
            (std::vector<std::string>{"/a/g.k", "/a/g.p", "/a/g.m", "/a/g"}));
  EXPECT_EQ(host().calls(Callback::IsDirectory, "/a/g"), 1u);

  // The conversion filed a subdirectory entry; a second walk asks nothing.
  host().resetCalls();
  NameIter general(new GeneralNameIteratorImpl(path.get(), "g", SearchKindAll, true));
  EXPECT_EQ(sorted(drain(general.get(), kAllNameCategories)),
            (std::vector<std::string>{"/a/g", "/a/g.k", "/a/g.m", "/a/g.p"}));
  // This counts the calls for whatever path they name, so it also shows that g.k, g.p and g.m are
  // not checked a second time.
  EXPECT_EQ(host().calls(Callback::IsDirectory), 0u);
}

TEST_F(NameIteratorTest, TheGeneralWalkSurvivesTheConversionOfItsCandidate) {
  host().addTree({"/cwd/", "/a/g.k", "/a/g/", "/b/g.k"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  host().resetCalls();
  NameIter it(new GeneralNameIteratorImpl(path.get(), "g", SearchKindAll, true));
  // The mask admits top-level files alone. /a/g turns out to be a directory while that list is
  // being walked and drops out of it, and the walk must still reach /b/g.k.
  EXPECT_EQ(drain(it.get(), 1u << NameCategoryTopFiles),
            (std::vector<std::string>{"/a/g.k", "/b/g.k"}));
  // Every file was asked about once, the directory among them.
  EXPECT_EQ(sorted(host().callArguments(Callback::IsDirectory)),
            (std::vector<std::string>{"/a/g", "/a/g.k", "/b/g.k"}));
}

TEST_F(NameIteratorTest, ConstructorsAreFilesOfTheClassNameInsideTheClassDirectory) {
  host().addTree({"/cwd/", "/a/@foo/foo.k", "/a/@foo/bar.k", "/a/+pkg/foo.k", "/a/+pkg/bar.k",
                  "/b/@foo/foo.p"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  struct Case {
    const char* name;
    std::vector<std::string> expected;
  } cases[] = {
      {"foo", {"/a/@foo/foo.k", "/b/@foo/foo.p"}},
      {"bar", {}},
  };
  for (const Case& c : cases) {
    NameIter it(new ConstructorNameIteratorImpl(path.get(), c.name, true));
    // The constructors are not in the top-level files' list, so this mask gives nothing; the drain
    // after it shows that the iterator did not advance.
    EXPECT_EQ(it->next(1u << NameCategoryTopFiles, kAllDirCategories), nullptr);
    EXPECT_EQ(drain(it.get(), kAllNameCategories), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace bxtest
