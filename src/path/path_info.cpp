// A path's directory list: adding, refusing, removing, moving and
// replacing directories while positions and same-name lists stay in step.
#include "path/path_info.h"

#include <string.h>

#include "bxkpath.h"
#include "dir/dir_scan.h"
#include "dir/items.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/messages.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"

void copyListElement(char* element, const char* start, const char* end) {
  size_t length = static_cast<size_t>(end - start);
  // The separator that ends an element is not part of it: an element of
  // the full 1024 characters stays within the limit wherever it stands.
  if (length > 0 && (start[length - 1] == ':' || start[length - 1] == ';')) --length;
  if (length > kMaxDirNameLength) length = kMaxDirNameLength;
  memcpy(element, start, length);
  element[length] = '\0';
}

void* PathInfo::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void PathInfo::operator delete(void* block) { hostFree(block); }

PathInfo::PathInfo(PathMgr* listPath, const char* listName)
    : path(listPath), name(hostStrdup(listName)) {}

PathInfo::~PathInfo() {
  clear();
  hostFree(name);
}

void PathInfo::clear() {
  while (!dirs.empty()) removeDir(dirs.back());
}

PathDirItemInfo* PathInfo::currentDir() { return nullptr; }

PathDirItemInfo* DynamicPathInfo::currentDir() { return dirs.empty() ? nullptr : dirs[0]; }

bool PathInfo::isActive() const { return path->activeList() == this; }

void PathInfo::renumberFrom(size_t start) {
  bool active = isActive();
  for (size_t i = start; i < dirs.size(); ++i) {
    PathDirItemInfo* dir = dirs[i];
    Membership* m = dir->membershipFor(this);
    if (m != nullptr) {
      m->index = static_cast<long>(i);
    } else {
      dir->memberships.push_back(Membership{this, static_cast<long>(i)});
    }
    if (active) dir->position = static_cast<int32_t>(i);
  }
}

PathDirItemInfo* PathInfo::findOnList(const char* fullName) {
  PathNameInfo* record = PathNameInfo::lookup(path, pathDirKey(fullName));
  if (record == nullptr) return nullptr;
  for (PathItemInfo* item = record->head(NameCategoryPathDirs); item != nullptr;
       item = item->nextSameName) {
    PathDirItemInfo* dir = item->asPathDir();
    if (dir == nullptr || dir->position <= 0) continue;
    if (compareNames(dir->fullNameText, fullName, path->caseSensitive) == 0) return dir;
  }
  return nullptr;
}

namespace {

// The refusal text for a new directory name, or null when it may be added.
const char* refusalFor(PathMgr* path, const char* name) {
  if (kpIsDirNameMethodDirName(name)) return "Method directories not allowed in Keldra path: %s";
  if (kpIsDirNamePackageDirName(name)) {
    return "Package directories not allowed in Keldra path: %s";
  }
  if (compareNames(lastPathComponent(name), "private", path->caseSensitive) == 0) {
    return "Private directories not allowed in Keldra path: %s";
  }
  switch (path->callDirAccessibility(name)) {
    case kpDirAccessible:
      return nullptr;
    case kpDirPermissionDenied:
      return "Directory permission denied: %s";
    case kpDirNonexistent:
      return "Name is nonexistent or not a directory: %s";
    default:
      return "Directory access failure: %s";
  }
}

}  // namespace

PathDirItemInfo* PathInfo::addDir(const char* dirName, bool atBeginning, bool freeze) {
  if (findOnList(dirName) != nullptr) {
    sendWarning("Duplicate directory name: %s", dirName);
    return nullptr;
  }
  const char* refusal = refusalFor(path, dirName);
  if (refusal != nullptr) {
    sendWarning(refusal, dirName);
    return nullptr;
  }
  if (!path->valid) return nullptr;  // the host removed the path meanwhile
  int32_t position = atBeginning ? 1 : static_cast<int32_t>(dirs.size());
  PathDirItemInfo* item;
  if (kpIsAbsolutePath(dirName)) {
    item = new PathDirItemInfo(path, dirName, pathDirKey(dirName), position);
  } else {
    item = new PathRelativeDirItemInfo(path, dirName, pathDirKey(dirName), position);
  }
  if (item == nullptr) return nullptr;
  if (!item->named() || item->fullNameText == nullptr) {  // out of memory
    item->unlinkAndRelease();
    return nullptr;
  }
  item->retain();  // the caller's reference
  insertDir(item, atBeginning, freeze);
  return item;
}

void PathInfo::insertDir(PathDirItemInfo* item, bool atBeginning, bool freeze) {
  item->retain();  // listeners may remove the directory while it is read
  size_t index = atBeginning ? 1 : dirs.size();
  if (index > dirs.size()) index = dirs.size();
  if (!dirs.insert(index, item)) {
    item->memberCount = 0;
    item->dispose();
    item->releaseRef();
    return;
  }
  renumberFrom(index);
  initialRead(item, freeze || item->preFrozen);
  if (item->linked()) {
    path->dirItems.push_back(item);
    if (path->valid) path->notifyListeners(kpEventDirAdded, item);
    if (isActive() && item->linked()) item->resortNewItems();
  }
  item->releaseRef();
}

void PathInfo::removeDir(PathDirItemInfo* dir) {
  dir->retain();
  if (dir->memberCount > 0 && --dir->memberCount == 0) dir->dispose();
  long index = -1;
  for (size_t i = 0; i < dir->memberships.size(); ++i) {
    if (dir->memberships[i].list == this) {
      index = dir->memberships[i].index;
      dir->memberships.erase(i);
      break;
    }
  }
  // A listener may have moved things meanwhile: trust the list itself.
  if (index < 0 || static_cast<size_t>(index) >= dirs.size() || dirs[index] != dir) {
    index = dirs.indexOf(dir);
  }
  if (index >= 0) {
    dirs.erase(static_cast<size_t>(index));
    if (static_cast<size_t>(index) < dirs.size()) renumberFrom(static_cast<size_t>(index));
  }
  dir->position = -1;
  dir->releaseRef();
}

void PathInfo::removeDirByName(const char* dirName) {
  char* normalized = nullptr;
  if (normalizeDirNameWithWarning(dirName, false, &normalized) > 0) {
    PathDirItemInfo* dir = findOnList(normalized);
    if (dir != nullptr) removeDir(dir);
  }
  kpFreeNormalizedDirName(normalized);
}

void PathInfo::moveToEnd(PathDirItemInfo* dir) {
  Membership* m = dir->membershipFor(this);
  if (m == nullptr || m->index < 0) return;
  long oldIndex = dirs.indexOf(dir);
  if (oldIndex < 0) return;
  dirs.erase(static_cast<size_t>(oldIndex));
  dirs.push_back(dir);
  renumberFrom(static_cast<size_t>(oldIndex));
  if (isActive()) dir->resortTree();
}

namespace {

void clearReplaceMarks(HostVec<PathDirItemInfo*>& dirs) {
  for (size_t i = 1; i < dirs.size(); ++i) dirs[i]->dirFlags &= ~kDirReplaceMark;
}

}  // namespace

bool PathInfo::replaceDirs(const char* list) {
  PathHold hold(path);
  bool changed = false;
  if (path->valid) path->notifyListeners(kpEventReplaceBegin, path->nullDir());
  for (size_t i = 1; i < dirs.size(); ++i) dirs[i]->dirFlags |= kDirReplaceMark;
  const char* cursor = list ? list : "";
  bool walkComplete = true;
  while (*cursor != '\0' && path->valid) {
    while (*cursor == ':') ++cursor;
    if (*cursor == '\0') break;
    const char* end = nextPathListElement(cursor);
    if (end == nullptr) {
      walkComplete = false;
      break;
    }
    char element[kDirNameBufferSize];
    copyListElement(element, cursor, end);
    cursor = end;
    char* normalized = nullptr;
    if (normalizeDirNameWithWarning(element, true, &normalized) <= 0) {
      kpFreeNormalizedDirName(normalized);
      continue;
    }
    PathDirItemInfo* found = findOnList(normalized);
    if (found != nullptr && (found->dirFlags & kDirReplaceMark) != 0) {
      found->dirFlags &= ~kDirReplaceMark;
      moveToEnd(found);
    } else {
      PathDirItemInfo* added = addDir(normalized, false, path->hasFlag(kFreezeAddedDirs));
      changed = true;
      if (added != nullptr) {
        added->dirFlags &= ~kDirReplaceMark;
        added->releaseRef();
      }
    }
    kpFreeNormalizedDirName(normalized);
  }
  if (!walkComplete) {
    clearReplaceMarks(dirs);
  } else {
    for (size_t i = 1; i < dirs.size();) {
      PathDirItemInfo* dir = dirs[i];
      if ((dir->dirFlags & kDirReplaceMark) == 0) {
        ++i;
        continue;
      }
      dir->dirFlags &= ~kDirReplaceMark;
      removeDir(dir);  // its successor takes position i and is examined next
      changed = true;
    }
  }
  if (path->valid) path->notifyListeners(kpEventReplaceEnd, path->nullDir());
  return changed;
}
