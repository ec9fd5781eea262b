// Recognising links back into a directory that is being read.
#include "dir_cycles.h"

#include <string.h>
#include <strings.h>

#include <new>
#include <set>
#include <tuple>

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
  // The library reads a class, package or private directory from inside
  // its parent: while the last component has such a name, the directory
  // above is being read too. The first one with an ordinary name is the
  // directory the library started from.
  while (count_ < sizeof ids_ / sizeof ids_[0]) {
    while (n > 1 && name[n - 1] == '/') --n;  // trailing separators
    name[n] = '\0';
    size_t last = n;
    while (last > 0 && name[last - 1] != '/') --last;
    if (!isSpecialDirName(name + last)) return;
    n = last;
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
  // A removed link's inode number can come back for a new link; its change
  // time tells the two apart.
  using LinkIdentity = std::tuple<dev_t, ino_t, time_t, long>;
  static std::set<LinkIdentity>* reported = nullptr;
  try {
    if (reported == nullptr) reported = new std::set<LinkIdentity>();
    return reported
        ->insert(LinkIdentity(link.st_dev, link.st_ino, link.st_ctim.tv_sec, link.st_ctim.tv_nsec))
        .second;
  } catch (const std::bad_alloc&) {
    return true;  // without memory to remember it, report it again
  }
}

}  // namespace bxposix
