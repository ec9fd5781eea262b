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

int PathClassDirItemInfo::nameCategory() const {
  return hasFlag(kItemTopLevel) ? NameCategoryTopClasses : NameCategoryNestedClasses;
}

char* PathClassDirItemInfo::getName(char* buffer) {
  buffer[0] = '@';
  strcpy(buffer + 1, exactName());
  return buffer;
}

bool PathClassDirItemInfo::isNamed(const char* entryName) {
  return entryName != nullptr && entryName[0] == '@' && strcmp(entryName + 1, exactName()) == 0;
}

PathPackageDirItemInfo::PathPackageDirItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                               const char* name, bool confirmed)
    : PathAllDirItemInfo(ItemClass::PackageDir, path, parentDir, name, confirmed, kpDirPackage) {
  linkIn();
}

int PathPackageDirItemInfo::nameCategory() const {
  return hasFlag(kItemTopLevel) ? NameCategoryTopPackages : NameCategoryNestedPackages;
}

char* PathPackageDirItemInfo::getName(char* buffer) {
  buffer[0] = '+';
  strcpy(buffer + 1, exactName());
  return buffer;
}

bool PathPackageDirItemInfo::isNamed(const char* entryName) {
  return entryName != nullptr && entryName[0] == '+' && strcmp(entryName + 1, exactName()) == 0;
}
