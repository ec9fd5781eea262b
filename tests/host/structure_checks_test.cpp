// The shared structural checks: they hold over every state an ordinary edit
// sequence leaves, and each one names the rule when a structure is broken
// on purpose (so a check that passes is not a check that cannot fail).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/name_info.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"
#include "support/invariants.h"

namespace {

using bxtest::checkDirHandle;
using bxtest::checkList;
using bxtest::checkNameTable;
using bxtest::checkPath;
using bxtest::checkTree;

class StructureChecks : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    host().addTree({"/a/f.k", "/a/g.p", "/a/@Foo/Foo.k", "/a/@Foo/private/m.k", "/a/+p/f.k",
                    "/a/+p/@Q/Q.k", "/a/private/f.k", "/b/f.k", "/b/Foo.k", "/b/@Foo/Foo.k",
                    "/c/f.k", "/c/sub/"});
    path = kpCreatePathWithPreFrozen(0, "checks", nullptr, kpCaseSensitive, false);
  }
  kpPath path;
};

struct EditStep {
  const char* what;
  std::function<void(kpPath&)> run;
};

TEST_F(StructureChecks, HoldAfterEveryStepOfAnEditSequence) {
  kpDir held;
  const std::vector<EditStep> steps = {
      {"add two directories", [](kpPath& p) { kpAddDirsString(p, "/a:/b", kpAddAtEnd); }},
      {"add one at the beginning", [](kpPath& p) { kpAddDir(p, "/c", kpAddAtBeginning); }},
      {"hold a handle", [&held](kpPath& p) { held = kpFindDirFullName(p, "/b"); }},
      {"files appear and vanish, then a refresh",
       [](kpPath& p) {
         host().addFile("/b/f.p", 5);
         host().remove("/a/@Foo");
         host().touch("/a");
         host().touch("/b");
         kpRefreshAllDirectories(p, kpRefreshIfChanged);
       }},
      {"freeze and force a refresh",
       [](kpPath& p) {
         kpFreeze(kpFindDirFullName(p, "/a"));
         host().addFile("/a/late.k", 9);
         kpRefreshAllDirectories(p, kpRefreshForceFrozen);
       }},
      {"remove the held directory", [&held](kpPath&) { kpRemoveDir(held); }},
      {"move the current directory", [](kpPath& p) { kpSetCWDName(p, "/b"); }},
      {"replace the whole list", [](kpPath& p) { kpReplacePath(p, "/b:/a:/c"); }},
      {"directories vanish from the disk",
       [](kpPath& p) {
         host().remove("/c");
         kpDeleteNonExistentDirectories(p);
       }},
      {"remove the path", [](kpPath& p) { kpRemovePath(p); }},
  };
  for (const EditStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(path);
    EXPECT_EQ(checkPath(path), "");
    EXPECT_EQ(checkDirHandle(held), "");
  }
}

// Breaks one link, reads the check's answer and mends the link again, so
// that the path is released cleanly.
template <typename T>
std::string withPlanted(T& field, T broken, const std::function<std::string()>& check) {
  T kept = field;
  field = broken;
  std::string answer = check();
  field = kept;
  return answer;
}

TEST_F(StructureChecks, NameTheRuleABrokenStructureBreaks) {
  kpAddDirsString(path, "/a:/b", kpAddAtEnd);
  PathMgr* mgr = path.get();
  kpDir firstHandle = kpFindDirFullName(path, "/a");
  kpDir secondHandle = kpFindDirFullName(path, "/b");
  PathDirItemInfo* first = static_cast<PathDirItemInfo*>(firstHandle.get());
  PathDirItemInfo* second = static_cast<PathDirItemInfo*>(secondHandle.get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_FALSE(first->files.empty());
  ASSERT_FALSE(first->classDirs.empty());
  PathFileItemInfo* file = first->files[0];
  ASSERT_EQ(checkPath(path), "");

  EXPECT_EQ(withPlanted(first->position, second->position, [&] { return checkList(mgr); }),
            "list positions are not 0..n-1");
  EXPECT_EQ(
      withPlanted<PathAllDirItemInfo*>(file->parent, second, [&] { return checkTree(first); }),
      "entry of another directory");
  EXPECT_EQ(
      withPlanted<PathItemInfo*>(file->prevSameName, file, [&] { return checkNameTable(mgr); }),
      "same-name list links disagree");
  EXPECT_EQ(withPlanted<PathView*>(first->path, nullptr, [&] { return checkNameTable(mgr); }),
            "item of another path in a same-name list");

  // f.k is in both directories, so the list of its name (filed without
  // the extension) holds two items and its tail is the second.
  PathNameInfo* record = file->nameInfo;
  ASSERT_STREQ(file->exactName(), "f");
  SameNameList* list = record->existingList(file->nameCategory());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(withPlanted<PathItemInfo*>(list->tail, file, [&] { return checkNameTable(mgr); }),
            "a kept tail is not the last item of its same-name list");
  // "f" has no capitals, so its first spelling is the key itself: a
  // changed letter moves the key away from the slot it was filed under.
  char& firstLetter = const_cast<char&>(record->exactName(0)[0]);
  EXPECT_EQ(withPlanted(firstLetter, 'g', [&] { return checkNameTable(mgr); }),
            "the record of \"g\" is not found under its name \"g\"");
  EXPECT_EQ(checkPath(path), "");
}

}  // namespace
