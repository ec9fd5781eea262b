// The exported calls on a path's directory list.
#include <string.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/path_mgr.h"

namespace {

// A usable path gives its null directory item; a null or no longer valid path gives an empty
// handle. Callers may therefore pass a manager they have not checked.
kpDir nullDirOf(PathMgr* path) {
  return kpDir(path != nullptr && path->valid ? path->nullDir() : nullptr);
}

// The first directory in list whose path directory is on the list and
// whose full name is name.
PathAllDirItemInfo* firstOnList(PathNameInfo* record, int category, const char* name,
                                bool caseSensitive) {
  if (record == nullptr) return nullptr;
  char full[kFullNameBufferSize];
  for (PathItemInfo* item = record->head(category); item != nullptr; item = item->nextSameName) {
    PathAllDirItemInfo* dir = item->asAllDir();
    // An item can be in the name table without its path directory being on the list. A negative
    // position marks that case, and such items must not be returned.
    if (dir == nullptr || dir->pathDir() == nullptr || dir->pathDir()->position < 0) continue;
    if (compareNames(dir->fullName(full), name, caseSensitive) == 0) return dir;
  }
  return nullptr;
}

}  // namespace

// Resolves a normalised full name to a directory item (private, class,
// package or path directory), or null.
PathAllDirItemInfo* resolveDirFullName(PathMgr* path, const char* name) {
  const char* last = lastPathComponent(name);
  if (last == nullptr) return nullptr;
  bool exact = path->caseSensitive;
  // The kinds are tried in order; the first hit wins, a miss falls through
  // (a path directory may carry a name that looks special).
  if (compareNames(last, "private", path->reservedNameCaseSensitive) == 0) {
    // "/a/@C/private" is split into "/a/@C" and "private"; the parent is resolved by the same
    // function and its private directory is the answer.
    size_t parentLength = 0;
    lastPathComponent(name, &parentLength);
    // The parent must be strictly shorter than the name, which makes the recursion end, and must
    // fit parentName with its NUL.
    if (parentLength > 0 && parentLength < kFullNameBufferSize && parentLength < strlen(name)) {
      char parentName[kFullNameBufferSize];
      memcpy(parentName, name, parentLength);
      parentName[parentLength] = '\0';
      PathAllDirItemInfo* parent = resolveDirFullName(path, parentName);
      if (parent != nullptr && parent->privateDir != nullptr) return parent->privateDir;
    }
  }
  if (last[0] == '@') {
    // The mark is not part of the key: "/a/@Foo" is looked up as "Foo". The full-name comparison
    // in firstOnList still uses the name with its '@'.
    PathNameInfo* record = PathNameInfo::lookup(path, last + 1);
    PathAllDirItemInfo* hit = firstOnList(record, NameCategoryTopClasses, name, exact);
    if (hit == nullptr) hit = firstOnList(record, NameCategoryNestedClasses, name, exact);
    if (hit != nullptr) return hit;
  }
  if (last[0] == '+') {
    PathNameInfo* record = PathNameInfo::lookup(path, last + 1);
    PathAllDirItemInfo* hit = firstOnList(record, NameCategoryTopPackages, name, exact);
    // Nested packages are searched only when no top-level one matches, the same order as for
    // classes above.
    if (hit == nullptr) hit = firstOnList(record, NameCategoryNestedPackages, name, exact);
    if (hit != nullptr) return hit;
  }
  return firstOnList(PathNameInfo::lookup(path, pathDirKey(name)), NameCategoryPathDirs, name,
                     exact);
}

// Gives the null directory when nothing was added, so a caller should test the directory type and
// not only whether the handle is empty.
kpDir kpAddDir(kpPath path, const char* name, kpDirAddLocn locn) {
  PathMgr* mgr = path.get();
  if (name == nullptr || name[0] == '\0' || !pathIsUsable(mgr)) return nullDirOf(mgr);
  PathHold hold(mgr);  // listeners may drop the host's last handle
  char* normalized = nullptr;
  kpDir result = nullDirOf(mgr);
  // A name that normalises to "" returns 0 and is not added, just like one that fails.
  if (normalizeDirNameWithWarning(name, true, &normalized) > 0) {
    PathDirItemInfo* added = mgr->addDir(normalized, locn == kpAddAtBeginning);
    if (added != nullptr) {
      result = added;
      // addDir hands over a reference. It is given up only after result has taken the item.
      added->releaseRef();
    }
  }
  // Runs on success and failure alike, because normalizeDirNameWithWarning leaves the buffer to
  // the caller in both cases.
  kpFreeNormalizedDirName(normalized);
  return result;
}

namespace {

// Shared by the string and array forms: the handle to return.
struct AddResults {
  kpDir first;
  kpDir last;
  void note(const kpDir& added) {
    if (added.get() == nullptr) return;
    last = added;
    if (first.get() == nullptr) first = added;
  }
  // With A and then B added, kpAddAtBeginning picks B, the last one added, and other locations
  // pick A.
  kpDir pick(kpDirAddLocn locn) const { return locn == kpAddAtBeginning ? last : first; }
};

}  // namespace

kpDir kpAddDirsString(kpPath path, const char* list, kpDirAddLocn locn) {
  AddResults results;
  const char* cursor = list ? list : "";
  while (*cursor != '\0') {
    // The end lies past the separator, so it is also the next start. For "a:b" the cursor goes
    // from 0 to 2 and then to 3, the NUL, which ends the loop.
    const char* end = nextPathListElement(cursor);
    // Directories added from earlier elements stay on the path, and the result is picked from
    // them.
    if (end == nullptr) break;  // too long; the warning went out
    char element[kDirNameBufferSize];
    copyListElement(element, cursor, end);
    cursor = end;
    results.note(kpAddDir(path, element, locn));
  }
  return results.pick(locn);
}

kpDir kpAddDirsArray(kpPath path, const char** names, int count, kpDirAddLocn locn) {
  AddResults results;
  // A null array or a count of zero or less adds nothing and gives an empty handle.
  for (int i = 0; names != nullptr && i < count; ++i) {
    results.note(kpAddDir(path, names[i], locn));
  }
  return results.pick(locn);
}

void kpRemoveDir(kpDir dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr || !item->linked() || !pathIsUsable(pathOf(item->path))) return;
  // Private, class and package directories are left alone; only a path directory can be taken off
  // the list.
  if (dirTypeOf(item) != kpDirPath) return;
  PathHold hold(pathOf(item->path));  // listeners of the removal may drop the path
  PathInfo* list = pathOf(item->path)->cwdList();
  if (list != nullptr) list->removeDir(static_cast<PathDirItemInfo*>(item));
}

bool kpReplacePath(kpPath path, const char* list) {
  if (assertPathInvalid(path)) return false;
  PathInfo* active = path.get()->activeList();
  return active != nullptr && active->replaceDirs(list);
}

// Steps through the active list by position. The null directory stands both before slot 0 and
// after the last slot, so a loop must stop when it gets the null directory; passing it back in
// starts again at slot 0.
kpDir kpGetNextPathDir(kpDir dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr || !pathIsUsable(pathOf(item->path))) return kpDir();
  PathMgr* mgr = pathOf(item->path);
  PathInfo* list = mgr->activeList();
  if (list == nullptr) return nullDirOf(mgr);
  long next;
  if (item->itemClass == ItemClass::NullDir) {
    next = 0;
  } else if (item->isPathDir() && static_cast<PathDirItemInfo*>(item)->position >= 0) {
    next = static_cast<PathDirItemInfo*>(item)->position + 1;
  } else {
    // A directory that is not on the list has no successor, and neither does one that is not a
    // path directory.
    return nullDirOf(mgr);
  }
  PathDirItemInfo* found = list->at(static_cast<size_t>(next));
  return found != nullptr ? kpDir(found) : nullDirOf(mgr);
}

int kpGetNumPathDirs(kpPath path) {
  if (assertPathInvalid(path)) return 0;
  PathInfo* list = path.get()->activeList();
  // The count includes slot 0, the current directory.
  return list != nullptr ? static_cast<int>(list->dirs.size()) : 0;
}

kpDir kpGetNullDir(kpPath path) {
  if (assertPathInvalid(path)) return kpDir();
  return kpDir(path.get()->nullDir());
}

// The lower position wins and a tie goes to a: positions 3 and 1 give b. An empty handle counts as
// position 0.
kpDir kpSelectDirFirstOnPath(kpDir a, kpDir b) {
  int pa = a.get() ? a.get()->itemPosition() : 0;
  int pb = b.get() ? b.get()->itemPosition() : 0;
  return pa > pb ? b : a;
}

kpDir kpFindDirFullName(kpPath path, const char* name) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr) || name == nullptr) return nullDirOf(mgr);
  kpDir result = nullDirOf(mgr);
  char* normalized = nullptr;
  // List separators are kept as part of the name here, whereas kpAddDir has them stripped.
  if (normalizeDirNameWithWarning(name, false, &normalized) > 0) {
    PathAllDirItemInfo* hit = resolveDirFullName(mgr, normalized);
    if (hit != nullptr) result = hit;
  }
  kpFreeNormalizedDirName(normalized);
  return result;
}

void kpDeleteNonExistentDirectories(kpPath path) {
  if (assertPathInvalid(path)) return;
  PathMgr* mgr = path.get();
  PathHold hold(mgr);
  // Starting after the current directory keeps it out of the check. Without a current directory,
  // kpGetCWD gives the null directory and the walk starts at slot 0.
  kpDir dir = kpGetNextPathDir(kpGetCWD(path));
  char name[kFullNameBufferSize];
  // The walk ends at the null directory, or at an empty handle if the path stops being usable
  // during a removal.
  while (dir.get() != nullptr && kpGetDirType(dir) != kpDirNone) {
    // The successor is fetched before the removal, because it is found from the position that dir
    // holds on the list.
    kpDir next = kpGetNextPathDir(dir);
    if (!mgr->callIsDirectory(kpGetDirName(dir, name))) kpRemoveDir(dir);
    dir = next;
  }
}
