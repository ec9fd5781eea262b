// Small readers over a path's directory list, item trees and name records,
// shared by the directory and path tests.
#ifndef BXKPATH_TESTS_DIR_ITEMS_TEST_HELPERS_H
#define BXKPATH_TESTS_DIR_ITEMS_TEST_HELPERS_H

#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/name_info.h"
#include "host/host.h"
#include "host/limits.h"
#include "path/path_mgr.h"

namespace bxtest {

// The full name of a directory handle ("" for the null directory).
inline std::string dirName(const kpDir& dir) {
  char buffer[kFullNameBufferSize + 64] = {0};
  kpGetDirName(dir, buffer);
  return buffer;
}

// The full name of any item, entries included.
inline std::string itemName(PathItemInfo* item) {
  char buffer[kFullNameBufferSize + 64] = {0};
  fullNameOf(item, buffer);
  return buffer;
}

// The names of every position, 0 first, walked as a host would.
inline std::vector<std::string> listedDirs(const kpPath& path) {
  std::vector<std::string> names;
  kpDir dir = kpGetNextPathDir(kpGetNullDir(path));
  for (int guard = 0; kpGetDirType(dir) != kpDirNone && guard < 10000; ++guard) {
    names.push_back(dirName(dir));
    dir = kpGetNextPathDir(dir);
  }
  return names;
}

// The same, without position 0.
inline std::vector<std::string> addedDirs(const kpPath& path) {
  std::vector<std::string> names = listedDirs(path);
  if (!names.empty()) names.erase(names.begin());
  return names;
}

inline PathNameInfo* recordOf(const kpPath& path, const char* name) {
  return PathNameInfo::lookup(path.get(), name);
}

// Full names of the items of one same-name list, head first.
inline std::vector<std::string> sameNameList(const kpPath& path, const char* name, int category) {
  std::vector<std::string> names;
  PathNameInfo* record = recordOf(path, name);
  if (record == nullptr) return names;
  int guard = 0;
  for (PathItemInfo* item = record->head(category); item != nullptr && guard < 10000;
       item = item->nextSameName, ++guard) {
    names.push_back(itemName(item));
  }
  return names;
}

// Item positions along one same-name list, head first.
inline std::vector<int> sameNamePositions(const kpPath& path, const char* name, int category) {
  std::vector<int> positions;
  PathNameInfo* record = recordOf(path, name);
  if (record == nullptr) return positions;
  int guard = 0;
  for (PathItemInfo* item = record->head(category); item != nullptr && guard < 10000;
       item = item->nextSameName, ++guard) {
    positions.push_back(item->itemPosition());
  }
  return positions;
}

// Entry names (as listed) of a directory's files, plain subdirectories,
// class and package directories.
inline std::vector<std::string> fileEntries(const kpDir& dir) {
  std::vector<std::string> names;
  char buffer[kFullNameBufferSize + 64];
  for (PathFileItemInfo* file : dir.get()->files) names.push_back(file->getName(buffer));
  return names;
}

inline std::vector<std::string> subDirEntries(const kpDir& dir) {
  std::vector<std::string> names;
  for (PathSubDirItemInfo* sub : dir.get()->subDirs) names.push_back(sub->exactName());
  return names;
}

inline std::vector<std::string> classDirEntries(const kpDir& dir) {
  std::vector<std::string> names;
  for (PathClassDirItemInfo* cls : dir.get()->classDirs) names.push_back(cls->exactName());
  return names;
}

inline std::vector<std::string> packageDirEntries(const kpDir& dir) {
  std::vector<std::string> names;
  for (PathPackageDirItemInfo* package : dir.get()->packageDirs) {
    names.push_back(package->exactName());
  }
  return names;
}

inline int64_t blocksInUse() { return hostAllocStats().blocksInUse; }

// A directory name of exactly `length` characters: "/d" followed by
// components of at most 100 characters.
inline std::string longDirName(size_t length) {
  std::string name = "/d";
  while (name.size() < length) {
    size_t room = length - name.size();
    if (room < 2) {
      name += std::string(room, 'z');
      break;
    }
    size_t part = room - 1 > 100 ? 100 : room - 1;
    if (room - 1 - part == 1) --part;  // never leave a lone '/' to finish
    name += "/" + std::string(part, 'x');
  }
  return name;
}

}  // namespace bxtest

#endif
