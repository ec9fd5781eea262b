// Where a search keeps what it is made of: short names and extension lists
// in its own storage, longer ones in a heap block, its name iterators in
// slots of its own, and a one-shot lookup's whole search on the stack.
// Whatever the sizes, a search finds the same, gives back every block, and
// a failing allocation gives no search or one that finds less.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "host/host.h"
#include "search/search_test_support.h"

namespace {

using bxtest::Callback;
using bxtest::CallRecord;
using bxtest::SearchHolder;
using bxtest::SearchTest;
using Names = std::vector<std::string>;

int64_t blocksInUse() { return hostAllocStats().blocksInUse; }

// The first hit of a one-shot Visible lookup from dir ("" for none).
std::string firstVisible(const kpDir& dir, const char* name, const char** extensions) {
  kpDir found;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  int index = kpFindFirstFileVisibleToDir(dir, name, extensions, kpNoReadCheck, &found, buffer);
  return index != 0 ? std::string(buffer) + "#" + std::to_string(index) : "";
}

class SearchStorage : public SearchTest {};

TEST_F(SearchStorage, NamesOfEveryLengthFindTheirFiles) {
  const char* ks[] = {"k", nullptr};
  std::vector<std::string> bases;
  for (size_t length : {1, 60, 124, 125, 126, 127, 128, 200, 250}) {
    bases.push_back(std::string(length - 1, 'n') + "e");
  }
  std::vector<std::string> tree = {"/cwd/"};
  for (const std::string& base : bases) {
    tree.push_back("/a/" + base + ".k");
    tree.push_back("/b/" + base + ".k");
  }
  host().addTree(tree);
  kpPath path = makePath("/cwd", {"/a", "/b"});
  kpDir cwd = kpGetCWD(path);
  for (const std::string& base : bases) {
    SCOPED_TRACE("a name of " + std::to_string(base.size()) + " characters");
    const int64_t before = blocksInUse();
    {
      SearchHolder search(kpCreateVisibleSearch(cwd, base.c_str(), ks, kpNoReadCheck));
      ASSERT_NE(search.get(), nullptr);
      EXPECT_EQ(files(search, true), (Names{"/a/" + base + ".k#1", "/b/" + base + ".k#1"}));
    }
    // The dotted name, and trailing separators that normalising drops.
    std::string dotted = base + ".k";
    {
      SearchHolder search(kpCreateVisibleSearch(cwd, dotted.c_str(), nullptr, kpNoReadCheck));
      ASSERT_NE(search.get(), nullptr);
      EXPECT_EQ(files(search, true), (Names{"/a/" + dotted + "#-1", "/b/" + dotted + "#-1"}));
    }
    EXPECT_EQ(firstVisible(cwd, (base + "//").c_str(), ks), "/a/" + base + ".k#1");
    EXPECT_EQ(firstVisible(cwd, base.c_str(), ks), "/a/" + base + ".k#1");
    EXPECT_EQ(blocksInUse(), before);
  }
}

TEST_F(SearchStorage, ExtensionListsOfEverySizeGiveTheListPosition) {
  host().addTree({"/cwd/", "/a/f", "/a/f.k", "/a/f.p"});
  kpPath path = makePath("/cwd", {"/a"});
  kpDir cwd = kpGetCWD(path);
  const std::string n15(15, 'x'), n13(13, 'y'), n14(14, 'z'), n40(40, 'w');
  const std::string dotted40 = "." + n40;
  struct Case {
    std::vector<const char*> list;
    int expected;  // the index the hit f.k reports
  } cases[] = {
      {{"k"}, 1},
      {{"a", "b", "c", "k"}, 4},
      {{"a", "b", "c", "d", "k"}, 5},
      {{"a", "b", "c", "d", "e", "f", "g", "h", ".k"}, 9},
      // The copies and their NULs take 31, 32 and 33 bytes.
      {{n15.c_str(), n13.c_str(), "k"}, 3},
      {{n15.c_str(), n14.c_str(), "k"}, 3},
      {{n15.c_str(), n14.c_str(), ".k"}, 3},
      {{n15.c_str(), n15.c_str(), "k"}, 3},
      {{dotted40.c_str(), "k"}, 2},
      {{n40.c_str(), n40.c_str(), n40.c_str(), "p", "k"}, 5},
  };
  for (const Case& c : cases) {
    std::vector<const char*> list = c.list;
    SCOPED_TRACE(std::to_string(list.size()) + " extensions, the last " + list.back());
    list.push_back(nullptr);
    const int64_t before = blocksInUse();
    {
      SearchHolder search(kpCreateVisibleSearch(cwd, "f.k", list.data(), kpNoReadCheck));
      ASSERT_NE(search.get(), nullptr);
      EXPECT_EQ(files(search, true), (Names{"/a/f.k#" + std::to_string(c.expected)}));
    }
    EXPECT_EQ(firstVisible(cwd, "f.k", list.data()), "/a/f.k#" + std::to_string(c.expected));
    EXPECT_EQ(blocksInUse(), before);
  }
  // "." is the empty extension: files without one.
  const char* empty[] = {"a", "b", "c", "d", ".", nullptr};
  SearchHolder search(kpCreateVisibleSearch(cwd, "f", empty, kpNoReadCheck));
  EXPECT_EQ(files(search, true), (Names{"/a/f#5"}));
}

TEST_F(SearchStorage, AFailingAllocationForALongNameOrListGivesNoSearchOrFewerHits) {
  const std::string base(200, 'q');
  host().addTree({"/cwd/", "/cwd/private/" + base + ".k", "/a/" + base + ".k",
                  "/a/@" + base + "/" + base + ".p", "/b/" + base + ".p"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  kpDir cwd = kpGetCWD(path);
  const std::string n40(40, 'e');
  const char* list[] = {n40.c_str(), "a", "b", "c", "k", "p", nullptr};
  auto run = [&]() {
    Names hits;
    kpSearch* search = kpCreateVisibleSearch(cwd, base.c_str(), list, kpNoReadCheck);
    if (search != nullptr) hits = files(search, true);
    kpDestroySearch(&search);
    return hits;
  };
  host().clearMessages();
  const Names reference = run();
  EXPECT_EQ(reference, (Names{"/cwd/private/" + base + ".k#5", "/a/@" + base + "/" + base + ".p#6",
                              "/a/" + base + ".k#5", "/b/" + base + ".p#6"}));
  bool completed = false;
  for (uint64_t nth = 1; nth < 100 && !completed; ++nth) {
    SCOPED_TRACE("allocation request " + std::to_string(nth) + " fails");
    const int64_t before = blocksInUse();
    const uint64_t failures = hostAllocStats().failures;
    hostFailAllocationAt(nth);
    Names hits = run();
    hostFailAllocationAt(0);
    completed = hostAllocStats().failures == failures;
    for (const std::string& hit : hits) {
      EXPECT_NE(std::find(reference.begin(), reference.end(), hit), reference.end()) << hit;
    }
    EXPECT_LE(hits.size(), reference.size());
    if (completed) {
      EXPECT_EQ(hits, reference);
    }
    EXPECT_EQ(blocksInUse(), before);
    // Running out of memory is reported with its own text, if at all.
    for (const std::string& error : host().errors()) {
      EXPECT_EQ(error.rfind("Not enough memory", 0), 0u) << error;
    }
    host().clearMessages();
  }
  EXPECT_TRUE(completed);
}

TEST_F(SearchStorage, DirectoryModeRebuildsEveryNameIteratorInItsSlot) {
  host().addTree({"/cwd/private/d.e", "/a/@d/d.e", "/a/d.e", "/x/d.e/"});
  kpPath path = makePath("/cwd", {"/a", "/x/d.e"});
  kpDir cwd = kpGetCWD(path);
  {
    SearchHolder search(kpCreateVisibleSearch(cwd, "d.e", nullptr, kpNoReadCheck));
    EXPECT_EQ(files(search), (Names{"/cwd/private/d.e", "/a/@d/d.e", "/a/d.e"}));
  }
  const int64_t before = blocksInUse();
  {
    SearchHolder search(kpCreateVisibleSearch(cwd, "d.e", nullptr, kpNoReadCheck));
    EXPECT_EQ(files(search, false, 1), (Names{"/cwd/private/d.e"}));
    // The dot is put back and the three iterators are built again for d.e.
    EXPECT_EQ(dirs(search, 2), (Names{"/x/d.e", "-"}));
    EXPECT_EQ(files(search), Names{});
  }
  EXPECT_EQ(blocksInUse(), before);
}

TEST_F(SearchStorage, AOneShotLookupMadeFromACallbackOfAnotherKeepsBothApart) {
  host().addTree({"/cwd/", "/a/f.k", "/b/g.p"});
  kpPath path = makePath("/cwd", {"/a", "/b"});
  kpDir a = dirNamed(path, "/a");
  const char* kp[] = {"k", "p", nullptr};
  std::vector<std::string> inner;
  bool nested = false;
  host().onCall(Callback::IsReadable, [&](const CallRecord&) {
    if (nested) return;
    nested = true;
    inner.push_back(firstVisible(a, "g", kp));
    inner.push_back(firstVisible(a, "nowhere", kp));
    nested = false;
  });
  kpDir found;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  EXPECT_EQ(kpFindFirstFileVisibleToDir(a, "f", kp, kpCheckReadable, &found, buffer), 1);
  EXPECT_STREQ(buffer, "/a/f.k");
  EXPECT_EQ(dirName(found), "/a");
  EXPECT_EQ(inner, (Names{"/b/g.p#2", ""}));
  EXPECT_EQ(kpFindFirstFileInAll(path, "g", kp, kpCheckReadable, &found, buffer), 2);
  EXPECT_STREQ(buffer, "/b/g.p");
  EXPECT_EQ(inner, (Names{"/b/g.p#2", "", "/b/g.p#2", ""}));
}

}  // namespace
