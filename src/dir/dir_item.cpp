// Directories whose contents are read and kept: their children, names,
// lookups and disposal.
#include <string.h>

#include "dir/items.h"
#include "dir/path_view.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"

PathAllDirItemInfo::PathAllDirItemInfo(ItemClass cls, PathView* path, PathAllDirItemInfo* parentDir,
                                       const char* name, bool confirmed, int32_t type)
    : PathItemInfo(cls, path, parentDir, name, confirmed), path(path) {
  dirType = type;
}

namespace {

// Appends '/' and name to the length bytes of buffer as kpConcatPathName
// does, never writing past kFullNameBufferSize bytes; returns the new
// length. The name is first (firstLength bytes) followed, when given, by
// '.' and extension: a file entry's parts, so that its name need not be
// put together first.
size_t appendBounded(char* buffer, size_t length, const char* first, size_t firstLength,
                     const char* extension = nullptr) {
  if (length > 0 && buffer[length - 1] != '/' && length + 1 < kFullNameBufferSize) {
    buffer[length++] = '/';
  }
  // A file entry's name starts with first unless first is empty, and then
  // with '.' or nothing: only first can bring the leading '/'.
  if (length > 0 && first[0] == '/') {
    ++first;
    --firstLength;
  }
  size_t room = kFullNameBufferSize - 1 - length;
  auto put = [&](const char* text, size_t size) {
    if (size > room) size = room;
    memcpy(buffer + length, text, size);
    length += size;
    room -= size;
  };
  put(first, firstLength);
  if (extension != nullptr) {
    put(".", 1);
    put(extension, strlen(extension));
  }
  buffer[length] = '\0';
  return length;
}

// The length of an item's exact name: that of its record's key, since
// every letter-case variant of a name is as long as the key.
size_t exactNameLength(const PathItemInfo* item) {
  return item->named() ? item->nameInfo->keyLength : strlen(item->exactName());
}

}  // namespace

size_t PathAllDirItemInfo::writeFullName(char* buffer) {
  if (isPathDir()) {
    PathDirItemInfo* self = static_cast<PathDirItemInfo*>(this);
    size_t length = self->fullNameText != nullptr ? self->fullNameLength : 0;
    if (length >= kFullNameBufferSize) length = kFullNameBufferSize - 1;
    if (length > 0) memcpy(buffer, self->fullNameText, length);
    buffer[length] = '\0';
    return length;
  }
  buffer[0] = '\0';
  size_t length = parent != nullptr ? parent->writeFullName(buffer) : 0;
  char entry[kFullNameBufferSize];
  getName(entry);
  return appendBounded(buffer, length, entry, strlen(entry));
}

char* PathAllDirItemInfo::fullName(char* buffer) {
  writeFullName(buffer);
  return buffer;
}

char* fullNameOf(PathItemInfo* item, char* buffer) {
  if (item->isAllDir()) return static_cast<PathAllDirItemInfo*>(item)->fullName(buffer);
  buffer[0] = '\0';
  size_t length = item->parent != nullptr ? item->parent->writeFullName(buffer) : 0;
  if (item->isFile()) {
    PathFileItemInfo* file = static_cast<PathFileItemInfo*>(item);
    appendBounded(buffer, length, file->exactName(), exactNameLength(file), file->getExtension());
    return buffer;
  }
  char entry[kFullNameBufferSize];
  item->getName(entry);
  appendBounded(buffer, length, entry, strlen(entry));
  return buffer;
}

PathFileItemInfo* PathAllDirItemInfo::findFile(const char* entryName) {
  for (PathFileItemInfo* file : files) {
    if (file != nullptr && file->isNamed(entryName)) return file;
  }
  return nullptr;
}

template <typename T>
static T* findByExactName(HostVec<T*>& items, const char* name) {
  const char* wanted = name ? name : "";
  for (T* item : items) {
    if (item != nullptr && strcmp(item->exactName(), wanted) == 0) return item;
  }
  return nullptr;
}

PathSubDirItemInfo* PathAllDirItemInfo::findSubDir(const char* name) {
  return findByExactName(subDirs, name);
}

PathPackageDirItemInfo* PathAllDirItemInfo::findPackageDir(const char* name) {
  return findByExactName(packageDirs, name);
}

PathClassDirItemInfo* PathAllDirItemInfo::findClassDir(const char* name) {
  return findByExactName(classDirs, name);
}

bool fileCarriesName(PathFileItemInfo* file, const char* name, const char* dot, size_t baseLength,
                     bool exactCase) {
  const char* exact = file->exactName();
  if (dot == nullptr) return compareNames(exact, name, exactCase) == 0;
  const char* extension = file->getExtension();
  return strlen(exact) == baseLength &&
         compareNamePrefix(exact, name, baseLength, exactCase) == 0 &&
         compareNames(extension ? extension : "", dot + 1, exactCase) == 0;
}

PathFileItemInfo* PathAllDirItemInfo::nextFileNamed(PathFileItemInfo* after, const char* name,
                                                    bool exactCase) {
  size_t start = 0;
  if (after != nullptr) {
    long i = files.indexOf(after);
    if (i < 0) return nullptr;
    start = static_cast<size_t>(i) + 1;
  }
  const char* dot = name != nullptr ? strrchr(name, '.') : nullptr;
  size_t baseLength = dot != nullptr ? static_cast<size_t>(dot - name) : 0;
  for (size_t i = start; i < files.size(); ++i) {
    PathFileItemInfo* file = files[i];
    if (file == nullptr) continue;
    if (name == nullptr || fileCarriesName(file, name, dot, baseLength, exactCase)) return file;
  }
  return nullptr;
}

void PathAllDirItemInfo::clearChildren() {
  // Each vector is detached before its members go, so that listeners
  // called by the disposals never see half-removed vectors; the directory
  // holds itself meanwhile (a listener may drop it).
  retain();
  HostVec<PathFileItemInfo*> oldFiles;
  oldFiles.swap(files);
  childrenChanged();
  for (PathFileItemInfo* file : oldFiles) {
    if (file != nullptr) file->unlinkAndRelease();
  }

  HostVec<PathPackageDirItemInfo*> oldPackages;
  oldPackages.swap(packageDirs);
  childrenChanged();
  for (PathPackageDirItemInfo* dir : oldPackages) {
    if (dir != nullptr) dir->dispose();
  }

  HostVec<PathClassDirItemInfo*> oldClasses;
  oldClasses.swap(classDirs);
  childrenChanged();
  for (PathClassDirItemInfo* dir : oldClasses) {
    if (dir != nullptr) dir->dispose();
  }

  HostVec<PathSubDirItemInfo*> oldSubDirs;
  oldSubDirs.swap(subDirs);
  childrenChanged();
  for (PathSubDirItemInfo* sub : oldSubDirs) {
    if (sub != nullptr) sub->unlinkAndRelease();
  }

  PathPrivateDirItemInfo* oldPrivate = privateDir;
  privateDir = nullptr;
  if (oldPrivate != nullptr) oldPrivate->dispose();
  releaseRef();
}

void PathAllDirItemInfo::dispose() {
  if (itemClass == ItemClass::NullDir) {
    static_cast<NullDirItemInfo*>(this)->disposeNull();
    return;
  }
  if (disposing) return;
  disposing = true;
  retain();  // held until the end, then destroyed if nothing else holds it
  if (path != nullptr && path->valid) path->notifyListeners(kpEventDirRemoved, this);
  clearChildren();
  checkCount = 1;
  stampTracking = 5;
  unlinkFromList();
  if (isPathDir() && path != nullptr) {
    path->dirItems.eraseValue(static_cast<PathDirItemInfo*>(this));
  }
  releaseRef();
}

kpDirType dirTypeOf(const PathAllDirItemInfo* dir) {
  if (dir == nullptr) return kpDirNone;
  if (dir->dirType == kpDirPath && static_cast<const PathDirItemInfo*>(dir)->position == 0) {
    return kpDirCurrent;
  }
  return static_cast<kpDirType>(dir->dirType);
}
