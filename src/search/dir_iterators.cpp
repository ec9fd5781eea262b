// Directory iterators: one directory, every path directory, every private
// directory, every class directory and every class constructor. They read
// the path's directory list afresh at every step, so directories added or
// removed while a search runs are seen; every index is checked against the
// current size of what it indexes.
#include "host/host.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "search/iterators.h"

namespace {

template <typename T>
PathItemInfo* slotAt(HostVec<T*>& items, uint32_t index) {
  return index < items.size() ? items[index] : nullptr;
}

// The directory at a position of the path's list, or null past its end (or
// when the path has no list any more).
PathDirItemInfo* pathDirAt(const kpPath& path, int32_t position) {
  PathMgr* mgr = path.get();
  if (mgr == nullptr || position < 0) return nullptr;
  PathInfo* list = mgr->activeList();
  return list != nullptr ? list->at(static_cast<size_t>(position)) : nullptr;
}

int32_t pathLength(PathMgr* path) {
  PathInfo* list = path != nullptr ? path->activeList() : nullptr;
  return list != nullptr ? static_cast<int32_t>(list->dirs.size()) : 0;
}

}  // namespace

PathItemInfo* dirEntryAt(PathAllDirItemInfo* dir, int category, uint32_t index) {
  if (dir == nullptr) return nullptr;
  switch (category) {
    case DirCategoryFiles:
      return slotAt(dir->files, index);
    case DirCategoryPackages:
      return slotAt(dir->packageDirs, index);
    case DirCategoryClasses:
      return slotAt(dir->classDirs, index);
    case DirCategoryPrivate:
      return index == 0 ? dir->privateDir : nullptr;
    case DirCategorySubdirs:
      return slotAt(dir->subDirs, index);
    default:
      return nullptr;
  }
}

void* PathItemIteratorImpl::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void PathItemIteratorImpl::operator delete(void* block) { hostFree(block); }
PathItemIteratorImpl::~PathItemIteratorImpl() = default;

// ---- One directory.

SpecificDirIteratorImpl::SpecificDirIteratorImpl(PathAllDirItemInfo* item) { restart(item); }

void SpecificDirIteratorImpl::restart(PathAllDirItemInfo* item) {
  dir = item;
  index = 0;
  category = item != nullptr ? DirCategoryFiles : kDirCategoryExhausted;
}

PathItemInfo* SpecificDirIteratorImpl::next(uint32_t mask) {
  while (category < kDirCategoryCount) {
    if ((mask & (1u << category)) != 0) {
      PathItemInfo* entry = dirEntryAt(dir.get(), category, index);
      if (entry != nullptr) {
        ++index;
        return entry;
      }
    }
    ++category;
    index = 0;
  }
  return nullptr;
}

// ---- Every path directory.

PathDirIteratorImpl::PathDirIteratorImpl(PathMgr* path, int32_t start)
    : path(path), nextPosition(start) {}

PathItemInfo* PathDirIteratorImpl::next(uint32_t mask) {
  for (;;) {
    PathItemInfo* entry = walker.next(mask);
    if (entry != nullptr) return entry;
    // The position moves on even past the end: exhaustion sticks, and only
    // directories appended beyond that position are met later.
    PathDirItemInfo* dir = pathDirAt(path, nextPosition);
    ++nextPosition;
    if (dir == nullptr) return nullptr;
    walker.restart(dir);
  }
}

// ---- Every private directory.

PrivateDirIteratorImpl::PrivateDirIteratorImpl(PathMgr* path, int32_t start)
    : path(path), nextPosition(start), endPosition(pathLength(path)) {}

PathItemInfo* PrivateDirIteratorImpl::next(uint32_t mask) {
  for (;;) {
    PathItemInfo* entry = walker.next(mask);
    if (entry != nullptr) return entry;
    PathAllDirItemInfo* privateDir = nullptr;
    while (privateDir == nullptr && nextPosition < endPosition) {
      PathDirItemInfo* dir = pathDirAt(path, nextPosition);
      ++nextPosition;
      if (dir != nullptr) privateDir = dir->privateDir;
    }
    if (privateDir == nullptr) return nullptr;
    walker.restart(privateDir);
  }
}

// ---- Every class directory.

MethodDirIteratorImpl::MethodDirIteratorImpl(PathMgr* path, int32_t start)
    : path(path), position(start), endPosition(pathLength(path)) {}

PathItemInfo* MethodDirIteratorImpl::next(uint32_t mask) {
  for (;;) {
    PathItemInfo* entry = walker.next(mask);
    if (entry != nullptr) return entry;
    // Nothing at or beyond the end position is visited, even when the
    // path has grown since the walk began.
    if (position >= endPosition) return nullptr;
    PathClassDirItemInfo* classDir = nullptr;
    PathDirItemInfo* dir = pathDirAt(path, position);
    if (dir != nullptr && classIndex < dir->classDirs.size()) {
      classDir = dir->classDirs[classIndex];
    }
    if (classDir != nullptr) {
      ++classIndex;
    } else {
      // On to the first class directory of a later path directory.
      for (++position; position < endPosition; ++position) {
        dir = pathDirAt(path, position);
        if (dir != nullptr && !dir->classDirs.empty() && dir->classDirs[0] != nullptr) {
          classDir = dir->classDirs[0];
          break;
        }
      }
      classIndex = 1;
      if (classDir == nullptr) return nullptr;
    }
    walker.restart(classDir);
  }
}

// ---- Every class constructor.

ConstructorIteratorImpl::ConstructorIteratorImpl(PathMgr* path, bool exactCase)
    : path(path), caseFlag(exactCase) {}

PathItemInfo* ConstructorIteratorImpl::next(uint32_t mask) {
  if ((mask & (1u << DirCategoryFiles)) == 0) return nullptr;
  for (;;) {
    PathDirItemInfo* dir = pathDirAt(path, position);
    if (dir == nullptr) return nullptr;
    while (classIndex < dir->classDirs.size() && dir->classDirs[classIndex] != nullptr) {
      PathClassDirItemInfo* classDir = dir->classDirs[classIndex];
      ++classIndex;
      PathFileItemInfo* constructor =
          classDir->nextFileNamed(nullptr, classDir->exactName(), caseFlag);
      if (constructor != nullptr) return constructor;
    }
    classIndex = 0;
    ++position;
  }
}
