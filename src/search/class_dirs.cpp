// Stepping through class and package directories: those of one directory,
// every class directory of the path in turn, and the class directories of
// one name that code in a given directory should consult.
#include "bxkpath.h"
#include "dir/items.h"
#include "dir/name_info.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "search/search.h"

namespace {

kpDir nullDirOf(PathMgr* mgr) { return kpDir(mgr->nullDir()); }

// The element of items after prev; the first when prev is null; null when
// prev is the last one or not among them.
template <typename T>
PathAllDirItemInfo* elementAfter(HostVec<T*>& items, PathAllDirItemInfo* prev) {
  size_t next = 0;
  if (prev != nullptr) {
    long at = -1;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == prev) {
        at = static_cast<long>(i);
        break;
      }
    }
    if (at < 0) return nullptr;
    next = static_cast<size_t>(at) + 1;
  }
  return next < items.size() ? items[next] : nullptr;
}

// Shared by kpGetMethodDirs and kpGetPackageDirs.
template <typename T>
kpDir nextOfList(const kpDir& dir, const kpDir& prev, HostVec<T*> PathAllDirItemInfo::*list) {
  PathAllDirItemInfo* self = dir.get();
  if (self == nullptr || !pathIsUsable(pathOf(self->path))) return kpDir();
  PathAllDirItemInfo* after = prev.get() == self ? nullptr : prev.get();
  PathAllDirItemInfo* found = elementAfter(self->*list, after);
  return found != nullptr ? kpDir(found) : nullDirOf(pathOf(self->path));
}

bool liesIn(const PathItemInfo* item, const PathDirItemInfo* dir) {
  return dir != nullptr && item->parent == dir;
}

}  // namespace

kpDir kpGetMethodDirs(kpDir dir, kpDir prev) {
  return nextOfList(dir, prev, &PathAllDirItemInfo::classDirs);
}

kpDir kpGetPackageDirs(kpDir dir, kpDir prev) {
  return nextOfList(dir, prev, &PathAllDirItemInfo::packageDirs);
}

kpDir kpGetNextMethodDir(kpDir dir) {
  PathAllDirItemInfo* self = dir.get();
  if (self == nullptr || !pathIsUsable(pathOf(self->path))) return kpDir();
  PathMgr* mgr = pathOf(self->path);
  PathInfo* list = mgr->activeList();
  if (list == nullptr) return nullDirOf(mgr);

  // Where the walk starts: the holder of a class directory (behind it), else
  // the first class directory at position 0 (from the null directory) or 1.
  PathDirItemInfo* holder = nullptr;
  PathAllDirItemInfo* prev = nullptr;
  if (self->dirType == kpDirClass) {
    holder = self->pathDir();
    prev = self;
    if (holder == nullptr || holder->position < 0) return nullDirOf(mgr);
  } else {
    holder = list->at(self->itemClass == ItemClass::NullDir ? 0 : 1);
  }

  while (holder != nullptr) {
    PathAllDirItemInfo* found = elementAfter(holder->classDirs, prev);
    if (found != nullptr) return kpDir(found);
    holder = list->at(static_cast<size_t>(holder->position) + 1);
    prev = nullptr;
  }
  return nullDirOf(mgr);
}

kpDir kpGetNextMethodClassDir(kpDir dir, const char* className, kpCaseSensitivity caseSensitivity) {
  PathAllDirItemInfo* self = dir.get();
  if (self == nullptr || !pathIsUsable(pathOf(self->path))) return kpDir();
  PathMgr* mgr = pathOf(self->path);

  // From a class directory: the next one of its name, whatever was asked.
  if (self->dirType == kpDirClass) {
    PathItemInfo* next = self->nextSameName;
    PathAllDirItemInfo* nextDir = next != nullptr ? next->asAllDir() : nullptr;
    return nextDir != nullptr ? kpDir(nextDir) : nullDirOf(mgr);
  }

  if (className == nullptr) return nullDirOf(mgr);
  PathNameInfo* record = PathNameInfo::lookup(mgr, className);
  PathItemInfo* candidate = record != nullptr ? record->head(NameCategoryTopClasses) : nullptr;
  if (candidate == nullptr) return nullDirOf(mgr);

  // Code in the current directory has seen its own class directory already;
  // elsewhere the current directory's one counts unless it is hidden.
  PathInfo* cwdList = mgr->cwdList();
  PathDirItemInfo* cwd = cwdList != nullptr ? cwdList->currentDir() : nullptr;
  bool fromCwd = cwd != nullptr && self == cwd;
  if (liesIn(candidate, cwd) && (fromCwd || mgr->hasFlag(kCwdHidden))) {
    candidate = candidate->nextSameName;
  }

  bool exact = resolveCaseFlag(mgr, caseSensitivity);
  for (; candidate != nullptr; candidate = candidate->nextSameName) {
    if (candidate->parent == nullptr || !candidate->parent->isPathDir()) continue;
    if (compareNames(candidate->exactName(), className, exact) != 0) continue;
    PathAllDirItemInfo* found = candidate->asAllDir();
    if (found != nullptr) return kpDir(found);
  }
  return nullDirOf(mgr);
}
