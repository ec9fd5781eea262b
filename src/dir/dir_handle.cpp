// kpDir, the counted handle on a directory item, and the exported
// directory accessors.
#include <string.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/path_view.h"
#include "host/limits.h"

// Keeps a directory item alive by holding one reference per non-null handle, and answers queries
// about the item behind a handle. Constructors retain, the destructor releases, and both
// assignments retain the new item before letting the old one go. The accessors work on the raw
// pointer from get() and give a null handle an answer of its own.
kpDir::kpDir(PathAllDirItemInfo* item) : item_(item) {
  if (item_ != nullptr) item_->retain();
}

kpDir::kpDir(const kpDir& other) : item_(other.item_) {
  if (item_ != nullptr) item_->retain();
}

kpDir::~kpDir() { release(); }

void kpDir::release() {
  PathAllDirItemInfo* item = item_;
  // Emptied before the reference is dropped, so code run by releaseRef() finds this handle null
  // and a repeated call does nothing.
  item_ = nullptr;
  if (item != nullptr) item->releaseRef();
}

kpDir& kpDir::copy(const kpDir& other) {
  if (&other == this) return *this;
  PathAllDirItemInfo* next = other.item_;
  if (next != nullptr) next->retain();
  release();
  item_ = next;
  return *this;
}

kpDir& kpDir::operator=(PathAllDirItemInfo* item) {
  // Retaining first matters when item is already held here: a count of 1 goes to 2 and back to 1,
  // while the reverse order would reach 0.
  if (item != nullptr) item->retain();
  release();
  item_ = item;
  return *this;
}

namespace {

kpDir nullDirOfItem(const PathAllDirItemInfo* item) {
  PathView* path = item->path;
  return kpDir(path != nullptr && path->valid ? path->nullDir() : nullptr);
}

}  // namespace

kpDirType kpGetDirType(const kpDir& dir) { return dirTypeOf(dir.get()); }

// The buffer needs kFullNameBufferSize bytes, the bound that writeFullName() keeps to.
char* kpGetDirName(const kpDir& dir, char* buffer) {
  if (buffer == nullptr) return nullptr;
  if (dir.get() == nullptr) {
    buffer[0] = '\0';
    return buffer;
  }
  return dir.get()->fullName(buffer);
}

int kpGetDirNameLen(const kpDir& dir) {
  char name[kFullNameBufferSize];
  return static_cast<int>(strlen(kpGetDirName(dir, name)));
}

char* kpConcatDirName(const kpDir& dir, const char* sub, char* buffer) {
  kpGetDirName(dir, buffer);
  if (buffer != nullptr && sub != nullptr) kpConcatPathSubdir(buffer, sub);
  return buffer;
}

const char* kpGetBaseDirName(const kpDir& dir) {
  return dir.get() != nullptr ? dir.get()->exactName() : "";
}

kpDir kpGetPathDir(const kpDir& dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr) return kpDir();
  return kpDir(item->isPathDir() ? item : item->pathDir());
}

kpPath kpGetPathOfDir(const kpDir& dir) {
  PathView* path = dir.get() != nullptr ? dir.get()->path : nullptr;
  return path != nullptr ? path->handle() : kpPath();
}

// Compares item identity, not names; two null handles are the same.
bool kpIsSameDir(kpDir a, kpDir b) { return a.get() == b.get(); }

bool kpIsAbsoluteDir(const kpDir& dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr) return true;
  // A nested directory takes its answer from the path directory above it.
  PathDirItemInfo* top = item->isPathDir() ? static_cast<PathDirItemInfo*>(item) : item->pathDir();
  return top == nullptr || top->itemClass != ItemClass::RelativeDir;
}

kpDir kpGetParentDir(const kpDir& dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr) return kpDir();
  // A directory without a parent yields the path's null directory, or a null handle once the path
  // is invalid.
  if (item->isPathDir() || item->parent == nullptr) return nullDirOfItem(item);
  return kpDir(item->parent);
}

kpDir kpGetPrivateDir(const kpDir& dir) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr) return kpDir();
  if (item->privateDir == nullptr) return nullDirOfItem(item);
  return kpDir(item->privateDir);
}

bool kpIsDirHandleValid(const kpDir& dir) {
  PathAllDirItemInfo* item = dir.get();
  return item != nullptr && item->linked() && item->path != nullptr && item->path->valid;
}

namespace KPathConstants {
const unsigned short U16_OOPSENTINEL = 64;
}
