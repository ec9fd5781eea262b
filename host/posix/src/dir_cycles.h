// Links that would make the library read a directory inside itself.
//
// The library reads every class, package and private directory it finds,
// recursively and by name only, so a link such as "+a -> ." would have it
// read /p, /p/+a, /p/+a/+a, ... without end. Only the host knows which
// names are the same directory (device and inode numbers), so the listing
// leaves out a special-named link whose target is a directory being read:
// the listed one, or one above it along its name that the library is
// reading it from.
#ifndef BXKPATH_POSIX_DIR_CYCLES_H
#define BXKPATH_POSIX_DIR_CYCLES_H

#include <sys/stat.h>

#include "posix_limits.h"

namespace bxposix {

// True for the names the library reads as directories when they are ones:
// '+' or '@' followed by a name without '.', and "private" in any case.
bool isSpecialDirName(const char* name);

// The directories being read while dirName is: dirName itself and, while
// the last component is a class, package or private name, the directory
// above it (its prefix, or "." for a relative name), up to the first
// directory with an ordinary name. Found the first time they are asked for.
class AncestorChain {
 public:
  AncestorChain(int dirFd, const char* dirName) : dirFd_(dirFd), dirName_(dirName) {}
  bool contains(const struct stat& target);

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
  };
  void fill();
  void add(const char* name);

  int dirFd_;
  const char* dirName_;
  bool filled_ = false;
  size_t count_ = 0;
  Identity ids_[kMaxAncestorDepth + 1];
};

// True the first time it is asked about a link (by the link's own device,
// inode and change time), so that each link is reported once per process.
bool firstReportOf(const struct stat& link);

}  // namespace bxposix

#endif
