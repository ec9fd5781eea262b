// Running out of memory: for every N from 1 on, the Nth allocation request
// of an operation fails, until an N is reached that the operation never
// gets to. Whatever request fails, nothing crashes, nothing leaks (the host
// allocator holds the same blocks after a full teardown as before), the
// failures that are reported use their texts, and the operation otherwise
// just does less: what it leaves behind is consistent and what it finds is
// right.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/items_test_helpers.h"
#include "dir/name_info.h"
#include "host/host.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"

namespace {

using bxtest::addedDirs;
using bxtest::blocksInUse;
using bxtest::dirName;
using bxtest::FakeHost;
using bxtest::listedDirs;
using Names = std::vector<std::string>;

const char* kExtensions[] = {"k", "p", nullptr};

// No operation here comes near this many allocation requests.
constexpr uint64_t kRequestLimit = 5000;

// The structures a path is made of are consistent: positions 0..n-1 without
// gaps, and every same-name list in the name table linked both ways and
// ordered by position.
void expectConsistent(const kpPath& path) {
  PathMgr* mgr = path.get();
  ASSERT_NE(mgr, nullptr);
  if (!mgr->valid) return;
  PathInfo* list = mgr->activeList();
  if (list != nullptr) {
    for (size_t i = 0; i < list->dirs.size(); ++i) {
      EXPECT_EQ(list->dirs[i]->position, static_cast<int32_t>(i));
      EXPECT_TRUE(list->dirs[i]->linked());
    }
  }
  int broken = 0;
  mgr->nameTable.forEach([&broken](void* value) {
    PathNameInfo* record = static_cast<PathNameInfo*>(value);
    for (int category = 0; category < kNameCategoryCount; ++category) {
      PathItemInfo* previous = nullptr;
      int position = -1;
      int guard = 0;
      for (PathItemInfo* item = record->head(category); item != nullptr && ++guard < 10000;
           item = item->nextSameName) {
        if (item->prevSameName != previous || !item->linked() || item->nameInfo != record ||
            item->itemPosition() < position) {
          ++broken;
        }
        position = item->itemPosition();
        previous = item;
      }
    }
  });
  EXPECT_EQ(broken, 0) << "same-name lists out of order or badly linked";
}

// Every text in `texts` is one of `allowed`.
void expectOnly(const Names& texts, const std::set<std::string>& allowed, const char* what) {
  for (const std::string& text : texts) {
    EXPECT_TRUE(allowed.count(text) != 0) << what << ": unexpected \"" << text << "\"";
  }
}

class OutOfMemory : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    buildTree();
  }

  // The fake file system every case starts from.
  virtual void buildTree() {
    cwd_ = host().addProcessCwd();
    host().addTree({cwd_ + "/here.k", cwd_ + "/@Here/Here.k"});
    // A directory with everything a directory can hold.
    host().addTree({"/t/f.k", "/t/g.p", "/t/readme.txt", "/t/noext", "/t/Foo.k",
                    "/t/notes.markdown", "/t/@Foo/Foo.k", "/t/@Foo/method.k",
                    "/t/@Foo/private/helper.k", "/t/+pkg/f.k", "/t/+pkg/@Cls/Cls.k",
                    "/t/+pkg/+inner/deep.k", "/t/+pkg/private/pp.k", "/t/private/f.k",
                    "/t/private/pf.k", "/t/sub/", "/t/sub/s.k"});
    host().addTree({"/u/f.k", "/u/other.k", "/u/@Foo/Foo.k", "/u/plain/"});
  }

  // Runs `body` once for every N from 1 on, with the Nth allocation request
  // made inside `body` (between arm() and disarm()) failing, until a run
  // completes without reaching its Nth request. `body` builds what it
  // needs, arms, runs the operation, disarms and checks; afterwards every
  // path is removed, every handle released, and the host allocator must
  // hold what it held before.
  void failEachRequest(const std::function<void(uint64_t)>& body) {
    // A first run without failure: whatever is allocated once per process
    // (tables that grow and never shrink) is allocated before counting.
    body(0);
    tearDown();
    bool completed = false;
    uint64_t nth = 1;
    for (; nth < kRequestLimit && !completed; ++nth) {
      SCOPED_TRACE("allocation request " + std::to_string(nth) + " fails");
      const int64_t before = blocksInUse();
      const uint64_t failuresBefore = hostAllocStats().failures;
      host().clearMessages();
      body(nth);
      hostFailAllocationAt(0);
      completed = hostAllocStats().failures == failuresBefore;
      tearDown();
      EXPECT_EQ(blocksInUse(), before) << "host blocks leaked";
    }
    EXPECT_TRUE(completed) << "stopped at request " << nth;
  }

  static void tearDown() {
    kpTerminate();
    kpRevertFromToolboxCache(kpPath());
  }

  static void arm(uint64_t nth) { hostFailAllocationAt(nth); }
  static void disarm() { hostFailAllocationAt(0); }

  // Every entry of the path as an unnamed All search lists it.
  static Names everything(const kpPath& path) {
    Names names;
    char name[KP_FULL_NAME_BUFFER_SIZE];
    kpDir found;
    kpSearch* search = kpCreateAllSearch(path, nullptr, nullptr, kpNoReadCheck);
    while (search != nullptr && kpFindNextUnspecified(search, &found, name) != 0) {
      names.push_back(name);
    }
    kpDestroySearch(&search);
    std::sort(names.begin(), names.end());
    return names;
  }

  static kpPath makePath(const char* name = "p") {
    return kpCreatePathWithPreFrozen(0, name, nullptr, kpCaseSensitive, false);
  }

  std::string cwd_;
};

// ---- Creating a path.

TEST_F(OutOfMemory, CreatingAPath) {
  // What the path created without a failure holds: the run with no failing
  // request comes first.
  int freshDirs = -1;
  failEachRequest([&](uint64_t nth) {
    arm(nth);
    kpPath path = makePath();
    disarm();
    // Not reported; either no path, or a path that works as a fresh one
    // does, or one short of its current directory or of its list.
    EXPECT_TRUE(host().errors().empty());
    if (path.get() == nullptr) return;
    expectConsistent(path);
    if (nth == 0) freshDirs = kpGetNumPathDirs(path);
    int dirs = kpGetNumPathDirs(path);
    EXPECT_TRUE(dirs == freshDirs || dirs == 0) << dirs;
    kpDir added = kpAddDir(path, "/u", kpAddAtEnd);
    // A path with its directories takes more; one with none may not.
    if (dirs == freshDirs) {
      ASSERT_NE(kpGetDirType(added), kpDirNone);
    }
    bool tookIt = kpGetDirType(added) != kpDirNone;
    if (tookIt) {
      EXPECT_EQ(dirName(added), "/u");
    }
    EXPECT_EQ(kpGetNumPathDirs(path), dirs + (tookIt ? 1 : 0));
    expectConsistent(path);
    char name[KP_FULL_NAME_BUFFER_SIZE] = "";
    kpDir found;
    EXPECT_EQ(kpFindFirstFileInAll(path, "f", kExtensions, kpNoReadCheck, &found, name) != 0,
              tookIt);
    if (tookIt) {
      EXPECT_STREQ(name, "/u/f.k");
    }
  });
  EXPECT_EQ(freshDirs, 1);  // the current directory
}

TEST_F(OutOfMemory, CreatingAPathThatOwnsNoWorkingDirectory) {
  failEachRequest([&](uint64_t nth) {
    kpPath first = makePath("first");
    arm(nth);
    kpPath path = kpCreatePath(0, "second");
    disarm();
    if (path.get() == nullptr) return;
    expectConsistent(path);
    kpSetCWDName(path, "/u");
    expectConsistent(path);
  });
}

// The current directory is never an item without a name: whatever request
// fails, the slot holds the directory asked for, or the one it held.
TEST_F(OutOfMemory, TheCurrentDirectoryAlwaysHasItsName) {
  failEachRequest([&](uint64_t nth) {
    arm(nth);
    kpPath path = makePath();
    disarm();
    if (path.get() == nullptr || kpGetNumPathDirs(path) == 0) return;
    char name[KP_FULL_NAME_BUFFER_SIZE];
    EXPECT_EQ(kpGetCWDName(path, name, sizeof name), name);
    EXPECT_EQ(std::string(name), cwd_);
  });
  failEachRequest([&](uint64_t nth) {
    kpPath first = makePath("first");
    kpPath path = makePath("second");
    arm(nth);
    const char* failure = kpSetCWDName(path, "/u");
    disarm();
    char name[KP_FULL_NAME_BUFFER_SIZE];
    ASSERT_EQ(kpGetCWDName(path, name, sizeof name), name);
    EXPECT_EQ(std::string(name), failure == nullptr ? std::string("/u") : cwd_)
        << (failure ? failure : "");
  });
}

// ---- Adding a directory tree.

// The complete listing of /t, read with memory to spare.
Names completeListingOfT(const std::function<kpPath(const char*)>& makePath,
                         const std::function<Names(const kpPath&)>& everything) {
  kpPath path = makePath("reference");
  kpAddDir(path, "/t", kpAddAtEnd);
  Names complete = everything(path);
  kpRemovePath(path);
  return complete;
}

TEST_F(OutOfMemory, AddingATree) {
  const std::set<std::string> warnings = {"Not enough memory to add directory: /t"};
  const std::set<std::string> errors = {"Cannot allocate memory"};
  bool warned = false;
  failEachRequest([&](uint64_t nth) {
    kpPath path = makePath();
    kpRegisterPathInterest(path, FakeHost::listener());
    arm(nth);
    kpDir added = kpAddDir(path, "/t", kpAddAtEnd);
    disarm();
    expectOnly(host().warnings(), warnings, "warning");
    expectOnly(host().errors(), errors, "error");
    warned = warned || !host().warnings().empty();
    expectConsistent(path);
    EXPECT_LE(addedDirs(path).size(), 1u);
    // Adding it again once memory is back completes what is missing.
    kpRemoveDir(added);
    kpDir again = kpAddDir(path, "/t", kpAddAtEnd);
    EXPECT_EQ(dirName(again), "/t");
    EXPECT_EQ(kpGetDirType(kpFindDirFullName(path, "/t/+pkg/+inner")), kpDirPackage);
    expectConsistent(path);
  });
  EXPECT_TRUE(warned) << "no allocation failure was reported as the texts say";
}

// A directory whose name could not be stored is not added under no name.
TEST_F(OutOfMemory, APathDirectoryWhoseNameCannotBeKeptIsNotAdded) {
  failEachRequest([&](uint64_t nth) {
    kpPath path = makePath();
    arm(nth);
    kpDir added = kpAddDir(path, "/t", kpAddAtEnd);
    disarm();
    if (kpGetDirType(added) == kpDirPath) {
      EXPECT_EQ(dirName(added), "/t");
      EXPECT_EQ(addedDirs(path), Names{"/t"});
    } else {
      EXPECT_EQ(kpGetDirType(added), kpDirNone);
      EXPECT_TRUE(addedDirs(path).empty());
    }
  });
}

// An entry (file, subdirectory, class, package or private directory) whose
// name could not be stored is not filed: nothing is listed under a name the
// directory does not hold.
TEST_F(OutOfMemory, AnEntryWhoseNameCannotBeKeptIsNotFiled) {
  const Names complete = completeListingOfT([](const char* name) { return makePath(name); },
                                            [](const kpPath& path) { return everything(path); });
  ASSERT_NE(std::find(complete.begin(), complete.end(), "/t/@Foo/method.k"), complete.end());
  ASSERT_NE(std::find(complete.begin(), complete.end(), "/t/notes.markdown"), complete.end());
  failEachRequest([&](uint64_t nth) {
    kpPath path = makePath();
    arm(nth);
    kpAddDir(path, "/t", kpAddAtEnd);
    disarm();
    for (const char* name : {"/t/@Foo", "/t/+pkg", "/t/+pkg/+inner", "/t/private",
                             "/t/@Foo/private", "/t/+pkg/@Cls"}) {
      kpDir dir = kpFindDirFullName(path, name);
      if (kpGetDirType(dir) != kpDirNone) {
        EXPECT_EQ(dirName(dir), name);
      }
    }
    for (const std::string& entry : everything(path)) {
      EXPECT_NE(std::find(complete.begin(), complete.end(), entry), complete.end()) << entry;
    }
  });
}

TEST_F(OutOfMemory, AddingTreesFromAStringAndReplacingThePath) {
  failEachRequest([&](uint64_t nth) {
    kpPath path = makePath();
    kpAddDir(path, "/u", kpAddAtEnd);
    arm(nth);
    kpAddDirsString(path, "/t:/u", kpAddAtBeginning);
    kpReplacePath(path, "/u:/t");
    disarm();
    expectConsistent(path);
    Names dirs = addedDirs(path);
    EXPECT_LE(dirs.size(), 2u);
    for (const std::string& dir : dirs) EXPECT_TRUE(dir == "/t" || dir == "/u") << dir;
  });
}

// ---- Refreshing.

class OutOfMemoryRefresh : public OutOfMemory {
 protected:
  // The path [cwd, /t, /u] with /t and /u changed on disk since they were
  // read: files and class, package and private directories come and go.
  kpPath makeEditedPath() {
    kpPath path = makePath();
    kpAddDirsString(path, "/t:/u", kpAddAtEnd);
    host().remove("/t/g.p");
    host().remove("/t/@Foo/private");
    host().remove("/t/+pkg/+inner");
    host().addTree({"/t/new.k", "/t/@New/New.k", "/t/+pkg/+fresh/fresh.k", "/t/+pkg/added.k",
                    "/u/private/up.k", "/u/@Foo/extra.k", "/u/+upkg/u.k"});
    host().remove("/u/other.k");
    for (const char* dir : {"/t", "/t/@Foo", "/t/+pkg", "/u", "/u/@Foo"}) host().touch(dir);
    return path;
  }

  // The tree as it was before makeEditedPath changed it.
  void freshTree() {
    host().reset();
    host().install();
    buildTree();
  }

  // What the path holds once it has read the edited tree without trouble.
  Names expected() {
    kpPath path = makePath("reference");
    kpAddDirsString(path, "/t:/u", kpAddAtEnd);
    Names names = everything(path);
    kpRemovePath(path);
    return names;
  }

  void refreshUnderFailure(kpDirRefreshType type) {
    Names reference;
    {
      kpPath path = makeEditedPath();
      host().resetCalls();
      reference = expected();
      kpRemovePath(path);
    }
    // Undo the edits of the reference run: every iteration starts from the
    // tree as it was first read.
    failEachRequest([&](uint64_t nth) {
      freshTree();
      kpPath path = makeEditedPath();
      kpRegisterPathInterest(path, FakeHost::listener());
      arm(nth);
      kpRefreshAllDirectories(path, type);
      disarm();
      expectOnly(host().errors(), {"Cannot allocate memory"}, "error");
      expectConsistent(path);
      // A forced refresh with memory back reads everything as it is.
      kpRefreshAllDirectories(path, kpRefreshForce);
      expectConsistent(path);
      EXPECT_EQ(everything(path), reference);
    });
  }
};

TEST_F(OutOfMemoryRefresh, RefreshingChangedDirectories) {
  refreshUnderFailure(kpRefreshIfChanged);
}

TEST_F(OutOfMemoryRefresh, ForcedRefresh) { refreshUnderFailure(kpRefreshForce); }

TEST_F(OutOfMemoryRefresh, RefreshingOneDirectory) {
  failEachRequest([&](uint64_t nth) {
    freshTree();
    kpPath path = makeEditedPath();
    kpDir dir = kpFindDirFullName(path, "/t");
    arm(nth);
    kpRefreshDirectory(dir, kpRefreshForce);
    disarm();
    expectConsistent(path);
  });
}

// ---- Searches.

struct SearchKind {
  const char* label;
  std::function<kpSearch*(const kpPath&)> create;
};

class OutOfMemorySearch : public OutOfMemory,
                          public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  static std::vector<SearchKind> kinds() {
    auto dir = [](const kpPath& path, const char* name) { return kpFindDirFullName(path, name); };
    return {
        {"All f",
         [](const kpPath& p) { return kpCreateAllSearch(p, "f", kExtensions, kpCheckReadable); }},
        {"All unnamed",
         [](const kpPath& p) { return kpCreateAllSearch(p, nullptr, nullptr, kpNoReadCheck); }},
        {"All pkg/f",
         [](const kpPath& p) { return kpCreateAllSearch(p, "pkg/f", kExtensions, kpNoReadCheck); }},
        {"Dir",
         [dir](const kpPath& p) {
           return kpCreateDirSearch(dir(p, "/t"), "f", kExtensions, kpNoReadCheck);
         }},
        {"Dir unnamed",
         [dir](const kpPath& p) {
           return kpCreateDirSearch(dir(p, "/t"), nullptr, nullptr, kpNoReadCheck);
         }},
        {"Private",
         [dir](const kpPath& p) {
           return kpCreatePrivateSearch(dir(p, "/t"), "f", kExtensions, kpNoReadCheck);
         }},
        {"Visible",
         [dir](const kpPath& p) {
           return kpCreateVisibleSearch(dir(p, "/t"), "Foo", kExtensions, kpCheckReadable);
         }},
        {"Visible unnamed",
         [dir](const kpPath& p) {
           return kpCreateVisibleSearch(dir(p, "/t"), nullptr, nullptr, kpNoReadCheck);
         }},
        {"DirnameVisible",
         [](const kpPath& p) {
           return kpCreateDirnameVisibleSearch(p, "/t", "f", kExtensions, kpNoReadCheck);
         }},
        {"FilenameVisible",
         [](const kpPath& p) {
           return kpCreateFilenameVisibleSearch(p, "/t/f.k", "f", kExtensions, kpNoReadCheck);
         }},
        {"Dirname",
         [](const kpPath& p) {
           return kpCreateDirnameSearch(p, "/u", "plain", nullptr, kpNoReadCheck);
         }},
        {"PathOnly",
         [](const kpPath& p) {
           return kpCreatePathOnlySearch(p, p, "f", kExtensions, kpNoReadCheck);
         }},
        {"Method",
         [](const kpPath& p) {
           return kpCreateMethodSearch(p, "method", kExtensions, kpNoReadCheck);
         }},
        {"Method unnamed",
         [](const kpPath& p) { return kpCreateMethodSearch(p, nullptr, nullptr, kpNoReadCheck); }},
    };
  }

  // One find call of the chosen kind; false at the end.
  static bool findNext(int how, kpSearch* search, std::string* hit) {
    char name[KP_FULL_NAME_BUFFER_SIZE] = {0};
    kpDir found;
    int result = 0;
    switch (how) {
      case 0:
        result = kpFindNextFile(search, &found, name);
        break;
      case 1:
        result = kpFindNextUnspecified(search, &found, name);
        break;
      case 2:
        // A plain subdirectory also gives 0 (the search would go on behind
        // it); the walk stops there.
        result = kpFindNextDir(search, &found);
        snprintf(name, sizeof name, "%s", dirName(found).c_str());
        break;
      default:
        result = kpFindNextSubdirectory(search, &found, name);
        break;
    }
    *hit = name;
    return result != 0;
  }

  static Names run(kpSearch* search, int how) {
    Names hits;
    std::string hit;
    for (int guard = 0; search != nullptr && guard < 1000 && findNext(how, search, &hit); ++guard) {
      hits.push_back(hit);
    }
    return hits;
  }

  kpPath makeSearchPath() {
    // Without attribute words plain subdirectories look like files, so the
    // finds confirm them through the host and convert them on the way.
    kpPath path = makePath();
    kpAddDirsString(path, "/t:/u", kpAddAtEnd);
    return path;
  }
};

TEST_P(OutOfMemorySearch, CreateFindAllDestroy) {
  const SearchKind kind = kinds()[std::get<0>(GetParam())];
  const int how = std::get<1>(GetParam());
  SCOPED_TRACE(kind.label);
  Names reference;
  {
    kpPath path = makeSearchPath();
    kpSearch* search = kind.create(path);
    ASSERT_NE(search, nullptr);
    reference = run(search, how);
    kpDestroySearch(&search);
    kpRemovePath(path);
  }
  failEachRequest([&](uint64_t nth) {
    kpPath path = makeSearchPath();
    arm(nth);
    kpSearch* search = kind.create(path);
    Names hits = run(search, how);
    kpDestroySearch(&search);
    disarm();
    expectConsistent(path);
    // Fewer hits, never others.
    for (const std::string& hit : hits) {
      EXPECT_NE(std::find(reference.begin(), reference.end(), hit), reference.end()) << hit;
    }
    EXPECT_LE(hits.size(), reference.size());
  });
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndFindCall, OutOfMemorySearch,
                         ::testing::Combine(::testing::Range(0, 14), ::testing::Range(0, 4)));

// ---- The toolbox cache.

class OutOfMemoryCache : public OutOfMemory {
 protected:
  void buildTree() override {
    OutOfMemory::buildTree();
    host().addTree({"/r/toolbox/a/f.k", "/r/toolbox/a/g.p", "/r/toolbox/a/@W/W.k",
                    "/r/toolbox/a/@W/private/wp.k", "/r/toolbox/a/+sig/s.k",
                    "/r/toolbox/a/+sig/@Filt/Filt.k", "/r/toolbox/a/+sig/private/sp.k",
                    "/r/toolbox/a/private/ap.k", "/r/toolbox/a/sub/", "/r/toolbox/b/h.k"});
  }
  void SetUp() override {
    OutOfMemory::SetUp();
    file_ = "/tmp/bxkpath-oom-cache-" + std::to_string(getpid()) + ".xml";
  }
  void TearDown() override {
    unlink(file_.c_str());
    OutOfMemory::TearDown();
  }

  kpPath makeToolboxPath() {
    kpPath path = kpCreatePathWithPreFrozen(0, "tb", "/r/toolbox", kpCaseSensitive, false);
    kpAddDirsString(path, "/r/toolbox/a:/r/toolbox/b:/u", kpAddAtEnd);
    return path;
  }

  static std::string contents(const std::string& file) {
    std::string text;
    FILE* f = fopen(file.c_str(), "r");
    if (f == nullptr) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
  }

  std::string file_;
};

TEST_F(OutOfMemoryCache, WritingTheCacheFile) {
  std::string reference;
  {
    kpPath path = makeToolboxPath();
    ASSERT_TRUE(kpWritePathToCacheFile(path, file_.c_str()));
    reference = contents(file_);
    kpRemovePath(path);
  }
  ASSERT_NE(reference.find("<D name=\"a/+sig/@Filt\">"), std::string::npos) << reference;
  failEachRequest([&](uint64_t nth) {
    kpPath path = makeToolboxPath();
    arm(nth);
    bool written = kpWritePathToCacheFile(path, file_.c_str());
    disarm();
    EXPECT_TRUE(written);
    std::string text = contents(file_);
    const std::string trailer = "</Brisantex>\n";
    ASSERT_GE(text.size(), trailer.size());
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);
    // Every line written is a line of the complete file (the header's
    // date aside).
    size_t start = text.find('\n') + 1;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start + 1);
      EXPECT_NE(reference.find(line), std::string::npos) << line;
      start = end + 1;
    }
  });
}

TEST_F(OutOfMemoryCache, LoadingTheCacheFile) {
  {
    kpPath path = makeToolboxPath();
    ASSERT_TRUE(kpWritePathToCacheFile(path, file_.c_str()));
    kpRemovePath(path);
  }
  const std::string loadFailed = "Error occurred loading: " + file_ + "\nCache file ignored.\n";
  failEachRequest([&](uint64_t nth) {
    kpPath path = kpCreatePathWithPreFrozen(0, "tb", "/r/toolbox", kpCaseSensitive, false);
    host().clearMessages();
    arm(nth);
    kpUseToolboxCache(path, file_.c_str(), "/r", false);
    disarm();
    for (const std::string& line : host().diagnostics()) {
      EXPECT_EQ(line, loadFailed);
    }
    // Loaded or not, the path can be built and searched.
    kpAddDirsString(path, "/r/toolbox/a:/r/toolbox/b", kpAddAtEnd);
    expectConsistent(path);
    char name[KP_FULL_NAME_BUFFER_SIZE];
    kpDir found;
    EXPECT_NE(kpFindFirstFileInAll(path, "W", nullptr, kpNoReadCheck, &found, name), 0);
    EXPECT_EQ(std::string(name), "/r/toolbox/a/@W/W.k");
    kpRevertFromToolboxCache(path);
  });
}

TEST_F(OutOfMemoryCache, LookupsThroughTheLoadedCache) {
  {
    kpPath path = makeToolboxPath();
    ASSERT_TRUE(kpWritePathToCacheFile(path, file_.c_str()));
    kpRemovePath(path);
  }
  failEachRequest([&](uint64_t nth) {
    kpPath path = kpCreatePathWithPreFrozen(0, "tb", "/r/toolbox", kpCaseSensitive, false);
    kpUseToolboxCache(path, file_.c_str(), "/r", false);
    arm(nth);
    kpAddDirsString(path, "/r/toolbox/a:/r/toolbox/b", kpAddAtEnd);
    kpRefreshAllDirectories(path, kpRefreshForceFrozen);
    disarm();
    expectConsistent(path);
    kpRevertFromToolboxCache(path);
  });
}

}  // namespace
