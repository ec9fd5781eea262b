// The root of every item: construction, counted references and the
// same-name lists.
#include <string.h>

#include "dir/items.h"
#include "dir/path_view.h"
#include "host/host.h"

void* PathItemInfo::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void PathItemInfo::operator delete(void* block) { hostFree(block); }

PathItemInfo::PathItemInfo(ItemClass cls, PathView* path, PathAllDirItemInfo* parentDir,
                           const char* name, bool confirmed)
    : itemClass(cls) {
  this->path = path;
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

PathItemInfo::~PathItemInfo() {
  // Only the parent chain is still whole here (this object is already
  // down to its base part), and a path directory is in no newItems.
  if (hasFlag(kItemAwaitingResort) && !isPathDir() && parent != nullptr) {
    PathDirItemInfo* top = parent->pathDir();
    if (top != nullptr) top->forgetNewItem(this);
  }
  if (nameInfo != nullptr) nameInfo->unhold();
  if (parent != nullptr) parent->releaseRef();
  // Last: this item still counts as live while its parent goes, so the
  // path object outlives both calls.
  if (path != nullptr) path->itemDestroyed();
}

char* PathItemInfo::getName(char* buffer) {
  strcpy(buffer, exactName());
  return buffer;
}

bool PathItemInfo::isNamed(const char* entryName) {
  return strcmp(exactName(), entryName ? entryName : "") == 0;
}

const char* PathItemInfo::getExtension() { return strrchr(exactName(), '.'); }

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
  if (!linked() && refCount == 0) delete this;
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

}  // namespace

void PathItemInfo::linkIn() {
  if (nameInfo == nullptr) return;
  int category = nameCategory();
  SameNameList* list = nameInfo->listFor(category);
  if (list == nullptr) {  // out of memory: the item goes unnamed and is not filed
    PathNameInfo* record = nameInfo;
    nameInfo = nullptr;
    record->releaseIfUnused(path);
    record->unhold();
    return;
  }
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
  }
  insertRunAfter(this, this, before, head, tail);
  PathDirItemInfo* top = pathDir();
  if (top != nullptr && top->newItems.push_back(this)) setFlag(kItemAwaitingResort, true);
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
  nameInfo->releaseIfUnused(path);
}
