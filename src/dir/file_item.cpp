// File entries and plain subdirectory entries.
#include <string.h>

#include "dir/items.h"
#include "host/host.h"
#include "host/limits.h"

bool PathFileItemInfo::splitEntryName(const char* entryName, char* base, const char** extension) {
  const char* dot = strrchr(entryName, '.');
  bool hasExtension = dot != nullptr && dot != entryName;
  size_t baseLength = hasExtension ? static_cast<size_t>(dot - entryName) : strlen(entryName);
  *extension = hasExtension ? dot + 1 : nullptr;
  if (baseLength > kMaxBaseNameLength) return false;
  memcpy(base, entryName, baseLength);
  base[baseLength] = '\0';
  return true;
}

PathFileItemInfo::PathFileItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                   const char* baseName, const char* extension, bool confirmed,
                                   uint32_t state)
    : PathItemInfo(ItemClass::File, path, parentDir, baseName, confirmed) {
  if (extension != nullptr) {
    size_t length = strlen(extension);
    if (length == 0) {
      extension_.shortExtension[0] = ':';  // a name ending in a dot
    } else if (length <= kMaxShortExtensionLength) {
      memcpy(extension_.shortExtension, extension, length + 1);
    } else {
      extension_.longExtension = hostStrdup(extension);
      setFlag(kItemLongExtension, extension_.longExtension != nullptr);
    }
  }
  classdefState = static_cast<uint8_t>(state);
  linkIn();
}

PathFileItemInfo::~PathFileItemInfo() {
  if (extensionOnHeap()) hostFree(extension_.longExtension);
}

int PathFileItemInfo::nameCategory() const {
  if (hasFlag(kItemTopLevel)) return NameCategoryTopFiles;
  if (parent != nullptr && parent->dirType == kpDirPrivate) return NameCategoryPrivateFiles;
  return NameCategoryNestedFiles;
}

const char* PathFileItemInfo::getExtension() {
  if (extensionOnHeap()) return extension_.longExtension;
  const char* inlineText = extension_.shortExtension;
  if (inlineText[0] == '\0') return nullptr;
  if (inlineText[0] == ':' && inlineText[1] == '\0') return "";
  return inlineText;
}

char* PathFileItemInfo::getName(char* buffer) {
  strcpy(buffer, exactName());
  const char* extension = getExtension();
  if (extension != nullptr) {
    strcat(buffer, ".");
    strcat(buffer, extension);
  }
  return buffer;
}

bool PathFileItemInfo::isNamed(const char* entryName) {
  const char* entry = entryName ? entryName : "";
  const char* exact = exactName();
  const char* extension = getExtension();
  if (extension == nullptr) return strcmp(exact, entry) == 0;
  size_t exactLength = strlen(exact);
  return strncmp(exact, entry, exactLength) == 0 && entry[exactLength] == '.' &&
         strcmp(entry + exactLength + 1, extension) == 0;
}

PathSubDirItemInfo::PathSubDirItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                       const char* name, bool confirmed)
    : PathItemInfo(ItemClass::SubDir, path, parentDir, name, confirmed) {
  linkIn();
}

int PathSubDirItemInfo::nameCategory() const {
  return hasFlag(kItemTopLevel) ? NameCategoryTopSubdirs : NameCategoryNestedSubdirs;
}
