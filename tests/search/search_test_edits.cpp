// Searches that stay open while the path changes: directories added,
// removed and replaced, directories refreshed, files converted, the current
// directory moved or hidden, the path removed. Such edits come between find
// calls and from inside the host callbacks a find call makes. The searches
// must keep reading only live memory (the sanitizer build checks it) and
// go on in a defined way.
#include <functional>
#include <string>
#include <vector>

#include "search/search.h"
#include "search/search_test_support.h"

namespace bxtest {
namespace {

using Hits = std::vector<std::string>;

class SearchEditTest : public SearchTest {
 protected:
  // attributes: listing attributes on, so no entry needs confirming.
  void build(bool attributes) {
    host().setAttributesByDefault(attributes);
    host().addTree({"/cwd/f.k", "/a/f.k", "/a/@f/f.k", "/a/private/f.k", "/a/+pkg/f.k", "/a/g.k",
                    "/a/sub/", "/b/f.k", "/b/@f/f.k", "/b/private/f.k", "/b/g.k", "/c/f.k",
                    "/c/g.k", "/d/f.k"});
    path_ = makePath("/cwd", {"/a", "/b", "/c"});
  }

  std::string next(kpSearch* search, kpDir* dir = nullptr) {
    char name[1281];
    kpDir found;
    kpFindNextFile(search, dir != nullptr ? dir : &found, name);
    return name;
  }

  kpPath path_;
};

TEST_F(SearchEditTest, AWalkResumesBehindItsLastEntryWhenTheSavedOneIsRemoved) {
  build(true);
  SearchHolder search(kpCreateAllSearch(path_, "f", nullptr, kpNoReadCheck));
  EXPECT_EQ(next(search), "/cwd/f.k");
  kpRemoveDir(dirNamed(path_, "/a"));  // the saved link, /a/f.k, leaves the path
  EXPECT_EQ(files(search), (Hits{"/b/f.k", "/c/f.k", "/b/@f/f.k", "/b/private/f.k"}));
}

TEST_F(SearchEditTest, AListsWalkEndsWhenItsLastAndSavedEntriesBothLeft) {
  build(true);
  SearchHolder search(kpCreateAllSearch(path_, "f", nullptr, kpNoReadCheck));
  EXPECT_EQ(next(search), "/cwd/f.k");
  // The current directory moves away and /a goes: the top-level files'
  // walk cannot be followed any more and ends; the later lists remain.
  host().addDir("/e");
  EXPECT_EQ(kpSetCWDName(path_, "/e"), nullptr);
  kpRemoveDir(dirNamed(path_, "/a"));
  EXPECT_EQ(files(search), (Hits{"/b/@f/f.k", "/b/private/f.k"}));
}

TEST_F(SearchEditTest, ARefreshThatSweepsTheSavedEntryLeavesTheWalkOnTrack) {
  build(true);
  SearchHolder search(kpCreateAllSearch(path_, "f", nullptr, kpNoReadCheck));
  EXPECT_EQ(next(search), "/cwd/f.k");
  EXPECT_EQ(next(search), "/a/f.k");
  host().remove("/b/f.k");
  host().touch("/b");
  kpRefreshDirectory(dirNamed(path_, "/b"), kpRefreshForce);
  EXPECT_EQ(files(search),
            (Hits{"/c/f.k", "/a/@f/f.k", "/b/@f/f.k", "/a/private/f.k", "/b/private/f.k"}));
}

TEST_F(SearchEditTest, ADirectoryRemovedDuringTheReadCheckStillAnswersForItsHit) {
  build(true);
  host().onCall(Callback::IsReadable, [this](const CallRecord& call) {
    if (call.argument == "/a/f.k") kpRemoveDir(dirNamed(path_, "/a"));
  });
  SearchHolder search(kpCreateAllSearch(path_, "f", nullptr, kpCheckReadable));
  EXPECT_EQ(next(search), "/cwd/f.k");
  kpDir dir;
  EXPECT_EQ(next(search, &dir), "/a/f.k");
  EXPECT_EQ(dirName(dir), "/a");
  EXPECT_FALSE(kpIsDirHandleValid(dir));
  EXPECT_EQ(files(search), (Hits{"/b/f.k", "/c/f.k", "/b/@f/f.k", "/b/private/f.k"}));
}

TEST_F(SearchEditTest, AnEntryWhoseDirectoryGoesDuringItsConfirmationIsSkipped) {
  build(false);
  host().onCall(Callback::IsDirectory, [this](const CallRecord& call) {
    if (call.argument == "/b/f.k") kpRemoveDir(dirNamed(path_, "/b"));
  });
  SearchHolder search(kpCreateAllSearch(path_, "f", nullptr, kpNoReadCheck));
  EXPECT_EQ(files(search), (Hits{"/cwd/f.k", "/a/f.k", "/c/f.k", "/a/@f/f.k", "/a/private/f.k"}));
}

TEST_F(SearchEditTest, ARecordThatLeftTheTableEndsTheSearchCleanly) {
  host().setAttributesByDefault(true);
  host().addTree({"/cwd/", "/a/z.k", "/b/z.k", "/e/z.k"});
  path_ = makePath("/cwd", {"/a", "/b"});
  SearchHolder search(kpCreateAllSearch(path_, "z", nullptr, kpNoReadCheck));
  EXPECT_EQ(next(search), "/a/z.k");
  kpRemoveDir(dirNamed(path_, "/a"));
  kpRemoveDir(dirNamed(path_, "/b"));
  kpAddDir(path_, "/e", kpAddAtEnd);  // a new record for the name
  EXPECT_EQ(files(search), Hits{});
}

TEST_F(SearchEditTest, ARemovedPathEndsItsOpenSearches) {
  build(true);
  SearchHolder named(kpCreateAllSearch(path_, "f", nullptr, kpNoReadCheck));
  SearchHolder unnamed(kpCreateAllSearch(path_, nullptr, nullptr, kpNoReadCheck));
  EXPECT_EQ(next(named), "/cwd/f.k");
  EXPECT_EQ(next(unnamed), "/cwd/f.k");
  kpRemovePath(path_);
  kpDir dir;
  char name[1281];
  EXPECT_EQ(kpFindNextFile(named, &dir, name), 0);
  EXPECT_EQ(kpFindNextFile(unnamed, &dir, name), 0);
  EXPECT_EQ(kpGetDirType(dir), kpDirNone);
  EXPECT_EQ(kpFindNextDir(named, &dir), 0);
}

// Every kind of search, with and without a name, driven through every find
// call while one path edit happens after a given number of calls. Only
// termination and the end's stability are checked here; the sanitizer
// build checks that no call reads freed memory.
TEST_F(SearchEditTest, EveryEditAtEveryPointLeavesEverySearchSound) {
  struct SearchCase {
    const char* label;
    int kind;
    const char* name;
    const char* scope;
  } searches[] = {
      {"all f", SearchKindAll, "f", nullptr},
      {"all pkg/f", SearchKindAll, "pkg/f", nullptr},
      {"path-only f", SearchKindPathOnly, "f", nullptr},
      {"visible f", SearchKindVisible, "f", "/a"},
      {"method f", SearchKindMethod, "f", nullptr},
      {"private f", SearchKindPrivate, "f", "/a"},
      {"dir f", SearchKindDir, "f", "/a"},
      {"all", SearchKindAll, nullptr, nullptr},
      {"path-only", SearchKindPathOnly, nullptr, nullptr},
      {"visible", SearchKindVisible, nullptr, "/a"},
      {"method", SearchKindMethod, nullptr, nullptr},
      {"private", SearchKindPrivate, nullptr, "/a"},
      {"dir", SearchKindDir, nullptr, "/a"},
  };
  struct Edit {
    const char* label;
    std::function<void(kpPath)> apply;
  } edits[] = {
      {"append", [](kpPath p) { kpAddDir(p, "/d", kpAddAtEnd); }},
      {"prepend", [](kpPath p) { kpAddDir(p, "/d", kpAddAtBeginning); }},
      {"remove a", [](kpPath p) { kpRemoveDir(dirNamed(p, "/a")); }},
      {"remove b", [](kpPath p) { kpRemoveDir(dirNamed(p, "/b")); }},
      {"replace", [](kpPath p) { kpReplacePath(p, "/c:/b"); }},
      {"refresh a emptied",
       [](kpPath p) {
         FakeHost& h = FakeHost::current();
         for (const char* n :
              {"/a/f.k", "/a/@f", "/a/private", "/a/+pkg", "/a/g.k", "/a/sub", "/a/f"}) {
           h.remove(n);
         }
         h.touch("/a");
         kpRefreshDirectory(dirNamed(p, "/a"), kpRefreshForce);
       }},
      {"refresh all",
       [](kpPath p) {
         FakeHost& h = FakeHost::current();
         h.remove("/b/@f");
         h.remove("/c/f.k");
         h.touch("/b");
         h.touch("/c");
         kpRefreshAllDirectories(p, kpRefreshForce);
       }},
      {"listener removes b on refresh",
       [](kpPath p) {
         kpRegisterPathInterest(p, FakeHost::listener());
         FakeHost::current().onEvent(kpEventRefreshBegin, [p](const EventRecord&, const kpDir&) {
           kpRemoveDir(dirNamed(p, "/b"));
         });
         kpRefreshDirectory(dirNamed(p, "/a"), kpRefreshForce);
         FakeHost::current().clearHooks();
       }},
      {"move cwd", [](kpPath p) { kpSetCWDName(p, "/d"); }},
      {"hide cwd", [](kpPath p) { kpHideCWD(p, true); }},
      {"remove path", [](kpPath p) { kpRemovePath(p); }},
  };
  using Call = std::function<int(kpSearch*)>;
  const Call calls[] = {
      [](kpSearch* s) {
        char n[1281];
        kpDir d;
        return kpFindNextFile(s, &d, n);
      },
      [](kpSearch* s) {
        kpDir d;
        return kpFindNextDir(s, &d);
      },
      [](kpSearch* s) {
        char n[1281];
        kpDir d;
        return kpFindNextUnspecified(s, &d, n);
      },
      [](kpSearch* s) {
        char n[1281];
        kpDir d;
        return kpFindNextSubdirectory(s, &d, n);
      },
      [](kpSearch* s) {
        char n[1281];
        kpDir d;
        return kpFindNextFileBounded(s, &d, n);
      },
  };
  const int callCount = static_cast<int>(sizeof calls / sizeof calls[0]);
  for (const SearchCase& wanted : searches) {
    for (const Edit& edit : edits) {
      for (int editAfter = 0; editAfter < 4; ++editAfter) {
        SCOPED_TRACE(std::string(wanted.label) + " / " + edit.label + " after " +
                     std::to_string(editAfter));
        kpTerminate();
        host().reset();
        host().install();
        build(false);           // unconfirmed entries: confirmations run too
        host().addDir("/a/f");  // a directory the listing shows as a file
        kpRefreshDirectory(dirNamed(path_, "/a"), kpRefreshForce);
        kpDir scope = wanted.scope != nullptr ? dirNamed(path_, wanted.scope) : kpGetNullDir(path_);
        SearchHolder search(createSearch(path_, wanted.name, nullptr, scope.get(), wanted.kind,
                                         kpCheckReadable, kpCaseSensitive));
        ASSERT_NE(search.get(), nullptr);
        int quiet = 0;  // consecutive calls that found nothing
        int made = 0;
        for (; made < 200 && quiet < 2 * callCount; ++made) {
          if (made == editAfter) edit.apply(path_);
          quiet = calls[made % callCount](search) != 0 ? 0 : quiet + 1;
        }
        EXPECT_LT(made, 200);
        char name[1281];
        kpDir dir;
        EXPECT_EQ(kpFindNextFile(search, &dir, name), 0);
        EXPECT_EQ(kpGetDirType(dir), kpDirNone);
      }
    }
  }
}

}  // namespace
}  // namespace bxtest
