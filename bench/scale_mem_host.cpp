#include "scale_mem_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "bxkpath.h"
#include "scale_common.h"

namespace scale {

namespace {

struct MemDir {
  std::string listing;  // names, each NUL-terminated, then one more NUL
  size_t count = 0;
  long mtime = 0;
};

std::unordered_map<std::string, MemDir>& dirs() {
  static std::unordered_map<std::string, MemDir> all;
  return all;
}

const MemDir* find(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = dirs().find(name);
  return it == dirs().end() ? nullptr : &it->second;
}

char* readDirectory(kpPath, const char* dirName, unsigned short** attributes) {
  const MemDir* dir = find(dirName);
  if (dir == nullptr) return nullptr;
  char* buffer = static_cast<char*>(malloc(dir->listing.size()));
  if (buffer == nullptr) return nullptr;
  memcpy(buffer, dir->listing.data(), dir->listing.size());
  if (attributes != nullptr && dir->count > 0) {
    auto* words = static_cast<unsigned short*>(malloc(dir->count * sizeof(unsigned short)));
    if (words != nullptr) {
      for (size_t i = 0; i < dir->count; ++i) words[i] = 0x8000;
    }
    *attributes = words;
  }
  return buffer;
}

kpDirAccessibility dirAccessibility(kpPath, const char* dirName) {
  return find(dirName) != nullptr ? kpDirAccessible : kpDirNonexistent;
}

bool isReadable(const char*) { return true; }

bool isDirectory(kpPath, const char* name) { return find(name) != nullptr; }

long modificationTime(kpPath, const char* name) {
  const MemDir* dir = find(name);
  return dir != nullptr ? dir->mtime : 0;
}

}  // namespace

void memAddDir(const std::string& name, const std::vector<std::string>& files, long mtime) {
  MemDir dir;
  dir.mtime = mtime;
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& file : sorted) {
    dir.listing.append(file);
    dir.listing.push_back('\0');
  }
  dir.listing.push_back('\0');
  dir.count = files.size();
  dirs()[name] = std::move(dir);
}

void memRemoveAll() { dirs().clear(); }

void memInstall() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr && find(cwd) == nullptr) memAddDir(cwd, {});
  kpSetDefaultIOFcns(readDirectory, dirAccessibility, isReadable, isDirectory, modificationTime);
  quietMessages();
}

std::vector<std::string> treeFiles(int dir, int count, int files, bool shared, const char* evenExt,
                                   const char* oddExt) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(files));
  for (int j = 0; j < files; ++j) {
    if (j == 0 && dir == count - 1) {
      names.push_back(std::string(kTarget) + "." + evenExt);
    } else if (j == 1 && shared) {
      names.push_back(std::string(kShared) + "." + evenExt);
    } else {
      char text[48];
      snprintf(text, sizeof text, "f%d_%d.%s", j, dir, j % 2 == 0 ? evenExt : oddExt);
      names.push_back(text);
    }
  }
  return names;
}

void memAddTree(const std::string& root, int count, int files, bool shared) {
  for (int i = 0; i < count; ++i) memAddDir(dirName(root, i), treeFiles(i, count, files, shared));
}

}  // namespace scale
