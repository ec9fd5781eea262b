// Recognising links back into a directory that is being read.
#include "dir_cycles.h"

#include <string.h>
#include <strings.h>

#include <new>
#include <set>
#include <utility>

namespace bxposix {

bool isSpecialDirName(const char* name) {
  if ((name[0] == '+' || name[0] == '@') && name[1] != '\0') return strchr(name, '.') == nullptr;
  return strcasecmp(name, "private") == 0;
}

bool AncestorChain::contains(const struct stat& target) {
  if (!filled_) fill();
  for (size_t i = 0; i < count_; ++i) {
    if (ids_[i].device == target.st_dev && ids_[i].inode == target.st_ino) return true;
  }
  return false;
}

void AncestorChain::add(const char* name) {
  struct stat st;
  if (count_ < sizeof ids_ / sizeof ids_[0] && stat(name, &st) == 0) {
    ids_[count_++] = Identity{st.st_dev, st.st_ino};
  }
}

void AncestorChain::fill() {
  filled_ = true;
  struct stat st;
  if (fstat(dirFd_, &st) == 0) ids_[count_++] = Identity{st.st_dev, st.st_ino};
  char name[kMaxAncestorNameLength];
  size_t n = strlen(dirName_);
  if (n >= sizeof name) return;
  memcpy(name, dirName_, n + 1);
  bool absolute = name[0] == '/';
  while (count_ < sizeof ids_ / sizeof ids_[0]) {
    while (n > 0 && name[n - 1] == '/') --n;  // trailing separators
    while (n > 0 && name[n - 1] != '/') --n;  // the last component
    if (n == 0) {
      // A relative name hangs from the working directory.
      if (!absolute) add(".");
      return;
    }
    while (n > 1 && name[n - 1] == '/') --n;  // separators, keeping a lone "/"
    name[n] = '\0';
    add(name);
    if (n == 1 && absolute) return;
  }
}

bool firstReportOf(const struct stat& link) {
  static std::set<std::pair<dev_t, ino_t>>* reported = nullptr;
  try {
    if (reported == nullptr) reported = new std::set<std::pair<dev_t, ino_t>>();
    return reported->insert(std::make_pair(link.st_dev, link.st_ino)).second;
  } catch (const std::bad_alloc&) {
    return true;  // without memory to remember it, report it again
  }
}

}  // namespace bxposix
