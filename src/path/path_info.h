// The ordered directory list of a path; a directory's index is its
// position and position 0 is the current-directory slot.
#ifndef BXKPATH_PATH_PATH_INFO_H
#define BXKPATH_PATH_PATH_INFO_H

#include <stddef.h>

#include "host/host_vec.h"

class PathMgr;
class PathDirItemInfo;

// Copies one element of a directory list (start up to end, as
// nextPathListElement found it) into element (kDirNameBufferSize bytes),
// without the separator that ends it.
void copyListElement(char* element, const char* start, const char* end);

class PathInfo {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  PathInfo(PathMgr* path, const char* name);
  PathInfo(const PathInfo&) = delete;
  PathInfo& operator=(const PathInfo&) = delete;
  virtual ~PathInfo();

  virtual PathDirItemInfo* currentDir();
  // Makes name (null: the process's directory) the current directory;
  // null on success, else the failure text.
  virtual const char* setCurrentDir(const char* name);
  PathDirItemInfo* addDir(const char* name, bool atBeginning, bool freeze);
  void removeDir(PathDirItemInfo* dir);
  void removeDirByName(const char* name);

  // Removes every directory, last first.
  void clear();
  void renumberFrom(size_t start);
  void insertDir(PathDirItemInfo* item, bool atBeginning, bool freeze);
  void moveToEnd(PathDirItemInfo* dir);
  // kpReplacePath on this list.
  bool replaceDirs(const char* list);
  // The directory of that normalised full name at a position above 0.
  PathDirItemInfo* findOnList(const char* fullName);
  bool isActive() const;
  PathDirItemInfo* at(size_t position) const {
    return position < dirs.size() ? dirs[position] : nullptr;
  }

  PathMgr* path;
  char* name;                      // owned
  HostVec<PathDirItemInfo*> dirs;  // position order
};

class DynamicPathInfo : public PathInfo {
 public:
  using PathInfo::PathInfo;
  PathDirItemInfo* currentDir() override;
};

class StaticPathInfo : public PathInfo {
 public:
  using PathInfo::PathInfo;
  const char* setCurrentDir(const char*) override { return nullptr; }
};

#endif
