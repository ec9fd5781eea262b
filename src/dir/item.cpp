// The root of every item: construction, counted references and the
// same-name lists.
#include <string.h>

#include "dir/items.h"
#include "dir/listing_order.h"
#include "dir/path_view.h"
#include "host/host.h"

void* PathItemInfo::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void PathItemInfo::operator delete(void* block) { hostFree(block); }

PathItemInfo::PathItemInfo(ItemClass cls, PathView* path, PathAllDirItemInfo* parentDir,
                           const char* name, bool confirmed)
    : itemClass(cls), flags(0), classdefState(0) {
  parent = parentDir;
  setFlag(kItemConfirmed, confirmed);
  if (name != nullptr) {
    nameInfo = PathNameInfo::findOrCreate(path, name);
    if (nameInfo != nullptr) {
      nameInfo->hold();
      nameIndex = nameInfo->internExactName(name);
    }
  }
  if (parent != nullptr) seenRead = parent->readCount;
  setFlag(kItemTopLevel, parent == nullptr || parent->isPathDir());
  setFlag(kItemLinked, true);
  // A child keeps its parent (and so its whole chain up to the path
  // directory) allocated for as long as it lives itself.
  if (parent != nullptr) parent->retain();
  if (path != nullptr) path->itemCreated();
}

void PathItemInfo::detach() {
  // A path directory is in no newItems.
  if (hasFlag(kItemAwaitingResort) && !isPathDir() && parent != nullptr) {
    PathDirItemInfo* top = parent->pathDir();
    if (top != nullptr) top->forgetNewItem(this);
  }
  if (nameInfo != nullptr) nameInfo->unhold();
  nameInfo = nullptr;
  if (parent != nullptr) parent->releaseRef();
}

void PathItemInfo::destroy(PathItemInfo* item) {
  // Taken first: an entry finds its path through the parent it lets go.
  PathView* path = item->owningPath();
  item->detach();
  switch (item->itemClass) {
    case ItemClass::File:
      PathFileItemInfo::destroy(static_cast<PathFileItemInfo*>(item));
      break;
    case ItemClass::SubDir:
      delete static_cast<PathSubDirItemInfo*>(item);
      break;
    case ItemClass::PathDir:
      delete static_cast<PathDirItemInfo*>(item);
      break;
    case ItemClass::RelativeDir:
      delete static_cast<PathRelativeDirItemInfo*>(item);
      break;
    case ItemClass::NullDir:
      delete static_cast<NullDirItemInfo*>(item);
      break;
    case ItemClass::PrivateDir:
      delete static_cast<PathPrivateDirItemInfo*>(item);
      break;
    case ItemClass::ClassDir:
      delete static_cast<PathClassDirItemInfo*>(item);
      break;
    case ItemClass::PackageDir:
      delete static_cast<PathPackageDirItemInfo*>(item);
      break;
  }
  // Last: this item still counts as live while its parent goes, so the
  // path object outlives both calls.
  if (path != nullptr) path->itemDestroyed();
}

char* PathItemInfo::getName(char* buffer) {
  switch (itemClass) {
    case ItemClass::File:
      return static_cast<PathFileItemInfo*>(this)->fileName(buffer);
    case ItemClass::PathDir:
    case ItemClass::RelativeDir:
      return static_cast<PathDirItemInfo*>(this)->dirName(buffer);
    case ItemClass::NullDir:
      return buffer;
    case ItemClass::ClassDir:
      return static_cast<PathClassDirItemInfo*>(this)->markedName(buffer);
    case ItemClass::PackageDir:
      return static_cast<PathPackageDirItemInfo*>(this)->markedName(buffer);
    case ItemClass::SubDir:
    case ItemClass::PrivateDir:
      break;
  }
  strcpy(buffer, exactName());
  return buffer;
}

bool PathItemInfo::isNamed(const char* entryName) {
  switch (itemClass) {
    case ItemClass::File:
      return static_cast<PathFileItemInfo*>(this)->carriesEntryName(entryName);
    case ItemClass::PathDir:
    case ItemClass::RelativeDir:
      return static_cast<PathDirItemInfo*>(this)->carriesFullName(entryName);
    case ItemClass::NullDir:
      return false;
    case ItemClass::ClassDir:
      return static_cast<PathClassDirItemInfo*>(this)->carriesMarkedName(entryName);
    case ItemClass::PackageDir:
      return static_cast<PathPackageDirItemInfo*>(this)->carriesMarkedName(entryName);
    case ItemClass::SubDir:
    case ItemClass::PrivateDir:
      break;
  }
  return strcmp(exactName(), entryName ? entryName : "") == 0;
}

const char* PathItemInfo::getExtension() {
  if (isFile()) return static_cast<PathFileItemInfo*>(this)->extension();
  return strrchr(exactName(), '.');
}

int PathItemInfo::nameCategory() const {
  bool top = hasFlag(kItemTopLevel);
  switch (itemClass) {
    case ItemClass::File:
      if (top) return NameCategoryTopFiles;
      if (parent != nullptr && parent->dirType == kpDirPrivate) return NameCategoryPrivateFiles;
      return NameCategoryNestedFiles;
    case ItemClass::SubDir:
      return top ? NameCategoryTopSubdirs : NameCategoryNestedSubdirs;
    case ItemClass::PrivateDir:
      return NameCategoryPrivateDirs;
    case ItemClass::ClassDir:
      return top ? NameCategoryTopClasses : NameCategoryNestedClasses;
    case ItemClass::PackageDir:
      return top ? NameCategoryTopPackages : NameCategoryNestedPackages;
    case ItemClass::PathDir:
    case ItemClass::RelativeDir:
    case ItemClass::NullDir:
      break;
  }
  return NameCategoryPathDirs;
}

const char* PathItemInfo::exactName() const {
  return nameInfo != nullptr ? nameInfo->exactName(nameIndex) : "";
}

int PathItemInfo::itemPosition() const {
  PathDirItemInfo* top = pathDir();
  return top != nullptr ? top->position : 0;
}

PathAllDirItemInfo* PathItemInfo::asAllDir() {
  return isAllDir() ? static_cast<PathAllDirItemInfo*>(this) : nullptr;
}

PathDirItemInfo* PathItemInfo::asPathDir() {
  return isPathDir() ? static_cast<PathDirItemInfo*>(this) : nullptr;
}

PathFileItemInfo* PathItemInfo::asFile() {
  return isFile() ? static_cast<PathFileItemInfo*>(this) : nullptr;
}

void PathItemInfo::releaseRef() {
  if (refCount > 0) --refCount;
  destroyIfUnused();
}

void PathItemInfo::destroyIfUnused() {
  if (!linked() && refCount == 0) destroy(this);
}

// ---- Same-name lists.

namespace {

// Cuts the run first..last out of its list, keeping head and tail current.
void cutRun(PathItemInfo* first, PathItemInfo* last, PathItemInfo*& head, PathItemInfo*& tail) {
  if (first->prevSameName != nullptr) {
    first->prevSameName->nextSameName = last->nextSameName;
  } else {
    head = last->nextSameName;
  }
  if (last->nextSameName != nullptr) {
    last->nextSameName->prevSameName = first->prevSameName;
  } else {
    tail = first->prevSameName;
  }
  first->prevSameName = nullptr;
  last->nextSameName = nullptr;
}

// Inserts the run first..last after `before` (at the front when null).
void insertRunAfter(PathItemInfo* first, PathItemInfo* last, PathItemInfo* before,
                    PathItemInfo*& head, PathItemInfo*& tail) {
  PathItemInfo* after = before != nullptr ? before->nextSameName : head;
  first->prevSameName = before;
  last->nextSameName = after;
  if (before != nullptr) {
    before->nextSameName = first;
  } else {
    head = first;
  }
  if (after != nullptr) {
    after->prevSameName = last;
  } else {
    tail = last;
  }
}

// The re-read under way whose tree the item lies in, or null.
const PathAllDirItemInfo* rereadingAbove(const PathItemInfo* item) {
  PathView* path = item->owningPath();
  const PathAllDirItemInfo* rereading = path != nullptr ? path->rereading : nullptr;
  if (rereading == nullptr) return nullptr;
  for (const PathItemInfo* it = item->parent; it != nullptr; it = it->parent) {
    if (it == rereading) return rereading;
  }
  return nullptr;
}

}  // namespace

void PathItemInfo::linkIn() {
  if (nameInfo == nullptr) return;
  int category = nameCategory();
  SameNameList* list = nameInfo->listFor(category);
  if (list == nullptr) {  // out of memory: the item goes unnamed and is not filed
    PathNameInfo* record = nameInfo;
    nameInfo = nullptr;
    record->releaseIfUnused(owningPath());
    record->unhold();
    return;
  }
  placeInList(list);
  PathDirItemInfo* top = pathDir();
  if (top != nullptr && top->newItems.push_back(this)) setFlag(kItemAwaitingResort, true);
}

void PathItemInfo::placeInList(SameNameList* list) {
  PathItemInfo*& head = list->head;
  PathItemInfo*& tail = list->tail;
  // The item goes straight to its place in position order, ahead of the
  // entries of its own directory (the newest comes first). Lists are so
  // always in order, also while a listener or host callback called in the
  // middle of a read edits the path.
  int p = itemPosition();
  PathItemInfo* before = nullptr;
  if (tail != nullptr && tail->itemPosition() < p) {
    before = tail;
  } else {
    for (PathItemInfo* it = head; it != nullptr && it->itemPosition() < p; it = it->nextSameName) {
      before = it;
    }
    // A re-read files the item behind the items of its position that a
    // fresh read of the same listings would have made after it.
    const PathAllDirItemInfo* rereading = rereadingAbove(this);
    if (rereading != nullptr) {
      for (PathItemInfo* it = before != nullptr ? before->nextSameName : head;
           it != nullptr && it->itemPosition() == p && madeLaterInFreshRead(it, this, rereading);
           it = it->nextSameName) {
        before = it;
      }
    }
  }
  insertRunAfter(this, this, before, head, tail);
}

bool PathItemInfo::liftFromList() {
  if (nameInfo == nullptr || !linked()) return false;
  SameNameList* list = nameInfo->existingList(nameCategory());
  if (list == nullptr) return false;
  cutRun(this, this, list->head, list->tail);
  return true;
}

void PathItemInfo::putBackInList() {
  SameNameList* list = nameInfo->existingList(nameCategory());
  if (list != nullptr) placeInList(list);
}

void PathItemInfo::resortInNameList() {
  if (nameInfo == nullptr || !linked()) return;
  SameNameList* list = nameInfo->existingList(nameCategory());
  if (list == nullptr) return;
  PathItemInfo*& head = list->head;
  PathItemInfo*& tail = list->tail;
  int p = itemPosition();
  int q = prevSameName != nullptr ? prevSameName->itemPosition() : 0;
  if (p == q) return;
  // The run: this item and the following ones at the same position keep
  // their relative order (the newest entry of a directory comes first).
  PathItemInfo* first = this;
  PathItemInfo* last = this;
  while (last->nextSameName != nullptr && last->nextSameName->itemPosition() == p) {
    last = last->nextSameName;
  }
  PathItemInfo* follower = last->nextSameName;
  if (follower != nullptr && p > follower->itemPosition()) {
    // Move forward, before the first later item whose position is >= p;
    // straight behind the tail when every later item precedes the run.
    PathItemInfo* before = follower;
    if (tail != nullptr && tail->itemPosition() < p) {
      before = tail;
    } else {
      while (before->nextSameName != nullptr && before->nextSameName->itemPosition() < p) {
        before = before->nextSameName;
      }
    }
    cutRun(first, last, head, tail);
    insertRunAfter(first, last, before, head, tail);
    q = first->prevSameName != nullptr ? first->prevSameName->itemPosition() : 0;
  }
  if (q > p) {
    // Move back, after the last earlier item whose position is <= p.
    PathItemInfo* before = first->prevSameName;
    while (before != nullptr && before->itemPosition() > p) before = before->prevSameName;
    cutRun(first, last, head, tail);
    insertRunAfter(first, last, before, head, tail);
  }
}

void PathItemInfo::unlinkFromList() {
  bool wasLinked = linked();
  setFlag(kItemLinked, false);
  if (!wasLinked || nameInfo == nullptr) {
    nextSameName = prevSameName = nullptr;
    return;
  }
  int category = nameCategory();
  SameNameList* list = nameInfo->existingList(category);
  if (prevSameName != nullptr) {
    prevSameName->nextSameName = nextSameName;
  } else if (list != nullptr && list->head == this) {
    list->head = nextSameName;
  }
  if (nextSameName != nullptr) {
    nextSameName->prevSameName = prevSameName;
  } else if (list != nullptr && list->tail == this) {
    list->tail = prevSameName;
  }
  nextSameName = prevSameName = nullptr;
  nameInfo->listEmptied(category);
  nameInfo->releaseIfUnused(owningPath());
}
