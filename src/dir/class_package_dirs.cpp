// Private, class and package directories: names and same-name lists. Their
// filing rules are with the directory reader.
#include <string.h>

#include "dir/items.h"

PathPrivateDirItemInfo::PathPrivateDirItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                               const char* name, bool confirmed)
    : PathAllDirItemInfo(ItemClass::PrivateDir, path, parentDir, name, confirmed, kpDirPrivate) {
  linkIn();
}

PathClassDirItemInfo::PathClassDirItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                           const char* name, bool confirmed)
    : PathAllDirItemInfo(ItemClass::ClassDir, path, parentDir, name, confirmed, kpDirClass) {
  linkIn();
}

char* PathClassDirItemInfo::markedName(char* buffer) {
  buffer[0] = '@';
  strcpy(buffer + 1, exactName());
  return buffer;
}

bool PathClassDirItemInfo::carriesMarkedName(const char* entryName) {
  return entryName != nullptr && entryName[0] == '@' && strcmp(entryName + 1, exactName()) == 0;
}

PathPackageDirItemInfo::PathPackageDirItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                               const char* name, bool confirmed)
    : PathAllDirItemInfo(ItemClass::PackageDir, path, parentDir, name, confirmed, kpDirPackage) {
  linkIn();
}

char* PathPackageDirItemInfo::markedName(char* buffer) {
  buffer[0] = '+';
  strcpy(buffer + 1, exactName());
  return buffer;
}

bool PathPackageDirItemInfo::carriesMarkedName(const char* entryName) {
  return entryName != nullptr && entryName[0] == '+' && strcmp(entryName + 1, exactName()) == 0;
}
