// The structural checks. Each walker stops at the first broken rule and
// keeps its description in a Finding; the public calls return it.
#include "support/invariants.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dir/items.h"
#include "dir/name_info.h"
#include "dir/slab_pool.h"
#include "host/limits.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "path/registry.h"

namespace bxtest {
namespace {

// Deeper than any tree a test or the fuzzer builds; a deeper one loops.
constexpr int kMaxTreeDepth = 64;
// Longer than any same-name list a test or the fuzzer builds.
constexpr int kMaxSameNameItems = 100000;

// Carries the first broken rule out of a walk; an empty text means that nothing has failed so far.
struct Finding {
  std::string problem;
  // Answers false in every case, so a walker can record the rule and leave with one return
  // statement. A text already kept is not replaced, so the report names the rule met first.
  bool fail(const std::string& what) {
    if (problem.empty()) problem = what;
    return false;
  }
};

// An entry of dir: in place, linked and filed under a name of its own.
bool entryHolds(Finding& finding, PathAllDirItemInfo* dir, PathItemInfo* entry) {
  if (entry == nullptr) return finding.fail("null entry in a directory");
  if (entry->parent != dir) return finding.fail("entry of another directory");
  if (!entry->linked()) return finding.fail("unlinked entry in a directory");
  // The null and range tests come first, so that exactName() is not asked of an entry that has no
  // record or no valid index.
  if (entry->nameInfo == nullptr || entry->nameIndex < 0 || entry->exactName()[0] == '\0') {
    return finding.fail("entry filed without a name");
  }
  // This looks from the entry to its record; sameNameListHolds walks the other way, from the
  // record to its items.
  if (entry->nameInfo->existingList(entry->nameCategory()) == nullptr) {
    return finding.fail("entry's name record keeps no list of its category");
  }
  // Entries with children of their own are exempt here; the rest are held against the pool that
  // entrySlots() gives.
  if (!entry->isAllDir()) {
    // File and plain subdirectory entries live in slots, but for a file
    // whose extension follows it in a block of its own.
    bool ownBlock = entry->isFile() && entry->hasFlag(kItemLongExtension);
    // The two answers must differ, so equality is the failure. With a block of its own and a slot
    // too, both are true; with neither, both are false.
    if (entrySlots().holds(entry) == ownBlock) {
      return finding.fail(ownBlock ? "an entry with a block of its own lies in a slot"
                                   : "an entry lies outside the live slots");
    }
  }
  return true;
}

// Checks the directory's own state, then its children, depth first. The directory itself is not
// put through entryHolds here: the caller does that for a nested one before it descends. With the
// root at depth 0, depth 64 still passes and depth 65 fails, which also ends a walk through a
// cycle.
bool treeHolds(Finding& finding, PathAllDirItemInfo* dir, int depth) {
  if (depth > kMaxTreeDepth) return finding.fail("directory tree too deep");
  if (dir->refreshState < DirNeverRead || dir->refreshState > DirStale) {
    return finding.fail("refresh state out of range");
  }
  for (PathFileItemInfo* file : dir->files) {
    if (!entryHolds(finding, dir, file)) return false;
  }
  for (PathSubDirItemInfo* sub : dir->subDirs) {
    if (!entryHolds(finding, dir, sub)) return false;
  }
  for (PathPackageDirItemInfo* package : dir->packageDirs) {
    // entryHolds must run first: it turns away a null entry before treeHolds reads through the
    // pointer.
    if (!entryHolds(finding, dir, package) || !treeHolds(finding, package, depth + 1)) return false;
  }
  for (PathClassDirItemInfo* cls : dir->classDirs) {
    if (!entryHolds(finding, dir, cls) || !treeHolds(finding, cls, depth + 1)) return false;
  }
  if (dir->privateDir != nullptr) {
    if (!entryHolds(finding, dir, dir->privateDir) ||
        !treeHolds(finding, dir->privateDir, depth + 1)) {
      return false;
    }
  }
  return true;
}

// A path without an active list holds. Otherwise each directory must carry its own index as its
// position, so three directories need 0, 1 and 2 in that order. The directory's own fields are
// checked before its tree is walked.
bool listHolds(Finding& finding, PathMgr* path) {
  PathInfo* list = path->activeList();
  if (list == nullptr) return true;
  for (size_t i = 0; i < list->dirs.size(); ++i) {
    PathDirItemInfo* dir = list->dirs[i];
    if (dir == nullptr) return finding.fail("null directory on the list");
    if (dir->position != static_cast<int32_t>(i)) {
      return finding.fail("list positions are not 0..n-1");
    }
    if (!dir->linked()) return finding.fail("a directory on the list is unlinked");
    if (dir->path != path) return finding.fail("a directory on the list belongs to another path");
    if (dir->fullNameText == nullptr || dir->fullNameText[0] == '\0') {
      return finding.fail("a directory on the list has no name");
    }
    if (!treeHolds(finding, dir, 0)) return false;
  }
  return true;
}

// The positions of one same-name list, for the message when it is out of
// order.
std::string describeSameNameList(PathNameInfo* record, int category) {
  std::string text = std::string("name \"") + record->lowerName() + "\", category " +
                     std::to_string(category) + ":";
  for (PathItemInfo* at = record->head(category); at != nullptr; at = at->nextSameName) {
    char full[kFullNameBufferSize];
    // Gives text such as: name "foo", category 1: 2:/b/foo 0:/a/foo, where each number is the
    // position of the item's directory.
    text += " " + std::to_string(at->itemPosition()) + ":" + fullNameOf(at, full);
  }
  return text;
}

// Follows the forward links and holds each item against the one before it. On the first item,
// previous is null, so that item must have no back link.
bool sameNameListHolds(Finding& finding, PathMgr* path, PathNameInfo* record, int category) {
  PathItemInfo* previous = nullptr;
  int lastPosition = -1;
  int guard = 0;
  for (PathItemInfo* item = record->head(category); item != nullptr; item = item->nextSameName) {
    // Bounds the walk, so that a list linked into a ring is reported rather than followed forever.
    if (++guard > kMaxSameNameItems) return finding.fail("same-name list does not end");
    if (item->prevSameName != previous) return finding.fail("same-name list links disagree");
    if (!item->linked()) return finding.fail("unlinked item in a same-name list");
    if (item->nameInfo != record) return finding.fail("item filed under another name");
    if (item->nameCategory() != category) return finding.fail("item filed in another category");
    if (item->owningPath() != path) {
      return finding.fail("item of another path in a same-name list");
    }
    int position = item->itemPosition();
    if (position < 0) return finding.fail("item of a directory off the list is still filed");
    // Equal positions are allowed, since one path directory can hold several items of a name: 0,
    // 0, 2 passes and 0, 2, 1 fails.
    if (position < lastPosition) {
      return finding.fail("same-name list out of position order (" +
                          describeSameNameList(record, category) + ")");
    }
    lastPosition = position;
    previous = item;
  }
  SameNameList* list = record->existingList(category);
  // After the walk previous is the last item, or null when there was none. A missing list counts
  // as a null tail, so an empty list and a missing one both pass if no tail is kept.
  if ((list != nullptr ? list->tail : nullptr) != previous) {
    return finding.fail("a kept tail is not the last item of its same-name list");
  }
  return true;
}

// Every letter-case variant of a record's name leads back to the record
// (the key is lower-cased and hashed as the table was filled).
bool recordIsFoundByItsNames(Finding& finding, PathMgr* path, PathNameInfo* record) {
  for (size_t i = 0; i < record->exactNameCount(); ++i) {
    const char* exact = record->exactName(static_cast<int32_t>(i));
    // A null answer and another record fail alike.
    if (PathNameInfo::lookup(path, exact) != record) {
      return finding.fail(std::string("the record of \"") + record->lowerName() +
                          "\" is not found under its name \"" + exact + "\"");
    }
  }
  return true;
}

// Checks each record by itself, then by its names, then through its list in every category. The
// count is compared only if no record failed.
bool nameTableHolds(Finding& finding, PathMgr* path) {
  uint32_t visited = 0;
  path->nameTable.forEach([&finding, &visited, path](void* value) {
    ++visited;
    // The callback returns nothing that could stop the walk, so after a failure the remaining
    // records are merely counted.
    if (!finding.problem.empty()) return;
    PathNameInfo* record = static_cast<PathNameInfo*>(value);
    if (!record->inTable) {
      finding.fail("name record out of place");
      return;
    }
    // A null answer means that the record's upkeep is in order; otherwise the text is the problem
    // itself.
    const char* upkeep = record->upkeepProblem();
    if (upkeep != nullptr) {
      finding.fail(upkeep);
      return;
    }
    if (!recordIsFoundByItsNames(finding, path, record)) return;
    for (int category = 0; category < kNameCategoryCount; ++category) {
      if (!sameNameListHolds(finding, path, record, category)) return;
    }
  });
  if (finding.problem.empty() && visited != path->nameTable.count()) {
    finding.fail("the name table's count differs from the records it holds");
  }
  return finding.problem.empty();
}

// The slot pools are not tied to one path, so they are checked first and even for a null path.
// They also come before the tree walk because entryHolds relies on what the entry pool says it
// holds.
std::string pathProblem(PathMgr* path) {
  std::string slots = checkSlots(entrySlots());
  if (!slots.empty()) return "entry slots: " + slots;
  for (size_t i = 0; nameSlots(i) != nullptr; ++i) {
    slots = checkSlots(*nameSlots(i));
    // The size in the message comes from the pool's index: index 0 gives 8 bytes and index 2 gives
    // 24.
    if (!slots.empty()) return "name slots of " + std::to_string((i + 1) * 8) + " bytes: " + slots;
  }
  if (path == nullptr) return "";
  // A path no longer valid has one rule left, an empty name table; its directory list is not
  // walked.
  if (!path->valid) {
    return path->nameTable.count() != 0 ? "a removed path keeps name records" : "";
  }
  Finding finding;
  // The name table is walked only when the list holds. Either walk leaves its problem in the same
  // Finding, so the results need no further test.
  if (listHolds(finding, path)) nameTableHolds(finding, path);
  return finding.problem;
}

}  // namespace

// Turns the pool's null for no problem into the empty string that all these checks use.
std::string checkSlots(const SlabPool& pool) {
  const char* problem = pool.accountingProblem();
  return problem != nullptr ? problem : "";
}

// The walker's boolean is dropped because the Finding holds the answer; a null directory leaves it
// empty.
std::string checkTree(PathAllDirItemInfo* dir) {
  Finding finding;
  if (dir != nullptr) treeHolds(finding, dir, 0);
  return finding.problem;
}

std::string checkList(PathMgr* path) {
  Finding finding;
  if (path != nullptr) listHolds(finding, path);
  return finding.problem;
}

std::string checkNameTable(PathMgr* path) {
  Finding finding;
  if (path != nullptr) nameTableHolds(finding, path);
  return finding.problem;
}

std::string checkPath(const kpPath& handle) { return pathProblem(handle.get()); }

std::string checkRegisteredPaths() {
  std::string answer;
  pathRegistry().forEach([&answer](void* value) {
    PathMgr* path = static_cast<PathMgr*>(value);
    // Keeps the first path's problem; the paths visited after it are skipped.
    if (!answer.empty()) return;
    std::string problem = pathProblem(path);
    if (!problem.empty()) answer = std::string("path \"") + path->name + "\": " + problem;
  });
  return answer;
}

// The name and type are asked for before validity is tested, so a handle to a removed directory
// goes through both calls too. Only a valid one is then compared with the list.
std::string checkDirHandle(const kpDir& dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr) return "";
  // A heap block of exactly the promised size, so that the sanitizer sees a
  // byte written past it.
  char* name = static_cast<char*>(malloc(KP_FULL_NAME_BUFFER_SIZE));
  name[0] = '\0';
  kpGetDirName(dir, name);
  // The terminator needs a byte as well, so the longest name that passes is one character shorter
  // than the buffer.
  bool overruns = strlen(name) >= KP_FULL_NAME_BUFFER_SIZE;
  free(name);
  if (overruns) return "directory name overruns";
  // The answer is not used; the call is there to be run on this handle, valid or not.
  kpGetDirType(dir);
  if (!kpIsDirHandleValid(dir)) return "";
  if (item->isPathDir() && item->itemClass != ItemClass::NullDir) {
    PathDirItemInfo* pathDir = static_cast<PathDirItemInfo*>(item);
    PathInfo* list = pathOf(item->path)->activeList();
    // A negative position is accepted as off the list. From 0 up, there must be an active list
    // whose entry at that position is this very directory.
    if (pathDir->position >= 0 && (list == nullptr || list->at(pathDir->position) != pathDir)) {
      return "a valid directory's position does not lead back to it";
    }
  } else if (item->pathDir() != nullptr && !item->pathDir()->linked()) {
    return "a valid directory lies in a removed path directory";
  }
  return "";
}

}  // namespace bxtest
