// Directories of the path itself, the null directory, and re-sorting a
// path directory's tree into the same-name lists.
#include <string.h>

#include "dir/items.h"
#include "dir/path_view.h"
#include "host/host.h"
#include "names/path_strings.h"

PathDirItemInfo::PathDirItemInfo(PathView* path, const char* fullNameValue, const char* simpleName,
                                 int32_t listPosition, ItemClass cls)
    : PathAllDirItemInfo(cls, path, nullptr, simpleName, true, kpDirPath) {
  memberCount = 1;
  position = listPosition;
  fullNameText = hostStrdup(fullNameValue);
  if (fullNameText != nullptr) fullNameLength = static_cast<uint32_t>(strlen(fullNameText));
  preFrozen = path->startsFrozen(fullNameValue);
  linkIn();
}

PathDirItemInfo::PathDirItemInfo(PathView* path)
    : PathAllDirItemInfo(ItemClass::NullDir, path, nullptr, nullptr, true, kpDirNone) {
  memberCount = 1;
  position = -1;
}

PathDirItemInfo::~PathDirItemInfo() { hostFree(fullNameText); }

char* PathDirItemInfo::dirName(char* buffer) {
  strcpy(buffer, fullNameText ? fullNameText : "");
  return buffer;
}

bool PathDirItemInfo::carriesFullName(const char* entryName) {
  return strcmp(fullNameText ? fullNameText : "", entryName ? entryName : "") == 0;
}

Membership* PathDirItemInfo::membershipFor(PathInfo* list) {
  for (Membership& m : memberships) {
    if (m.list == list) return &m;
  }
  return nullptr;
}

void PathDirItemInfo::resortNewItems() {
  // Items are taken one at a time: a re-sort never creates or destroys
  // items, but the vector is emptied only after the walk.
  for (size_t i = 0; i < newItems.size(); ++i) {
    PathItemInfo* item = newItems[i];
    if (item == nullptr) continue;  // destroyed meanwhile
    item->setFlag(kItemAwaitingResort, false);
    item->resortInNameList();
  }
  // Its block goes too: it held one slot per entry of the read just done,
  // and the next read of a large directory is rare next to the many
  // directories that are read once.
  newItems.reset();
}

namespace {

uint64_t slotsSearched = 0;

}  // namespace

uint64_t PathDirItemInfo::newItemSlotsSearched() { return slotsSearched; }

void PathDirItemInfo::forgetNewItem(PathItemInfo* item) {
  for (size_t i = newItems.size(); i-- > 0;) {
    ++slotsSearched;
    if (newItems[i] == item) {
      newItems[i] = nullptr;
      return;
    }
  }
}

namespace {

void resortDirTree(PathAllDirItemInfo* dir) {
  dir->resortInNameList();
  for (PathFileItemInfo* file : dir->files) file->resortInNameList();
  for (PathPackageDirItemInfo* package : dir->packageDirs) resortDirTree(package);
  for (PathClassDirItemInfo* cls : dir->classDirs) resortDirTree(cls);
  for (PathSubDirItemInfo* sub : dir->subDirs) sub->resortInNameList();
  if (dir->privateDir != nullptr) resortDirTree(dir->privateDir);
}

}  // namespace

void PathDirItemInfo::resortTree() { resortDirTree(this); }

PathRelativeDirItemInfo::PathRelativeDirItemInfo(PathView* path, const char* fullNameValue,
                                                 const char* simpleName, int32_t listPosition)
    : PathDirItemInfo(path, fullNameValue, simpleName, listPosition, ItemClass::RelativeDir) {}

NullDirItemInfo::NullDirItemInfo(PathView* path) : PathDirItemInfo(path) {}

void NullDirItemInfo::disposeNull() {
  setFlag(kItemLinked, false);
  nextSameName = prevSameName = nullptr;
  destroyIfUnused();
}

const char* pathDirKey(const char* fullName) {
  const char* last = lastPathComponent(fullName);
  return (last == nullptr || last[0] == '\0') ? fullName : last;
}
