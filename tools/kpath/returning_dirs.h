// Entries of the path's directories that carry the name of a class,
// package or private directory but are no directory now: a link whose
// target is gone lists as a file. When its target comes back the entry is
// a directory again, yet the directory holding it has not changed, so no
// time stamp tells a refresh. A long-running command keeps these few
// entries and, before each refresh, marks the directory of any that has
// become a directory to be read again, as a fresh build would read it.
#ifndef KPATH_RETURNING_DIRS_H
#define KPATH_RETURNING_DIRS_H

#include <string>
#include <vector>

#include "bxkpath.h"

namespace kpath {

class ReturningDirs {
 public:
  // Notes the entries of every directory of path now, and follows what
  // refreshes read from then on (one instance per process).
  explicit ReturningDirs(kpPath path);
  ~ReturningDirs();
  ReturningDirs(const ReturningDirs&) = delete;
  ReturningDirs& operator=(const ReturningDirs&) = delete;

  // Marks to be read again each directory holding such an entry that is a
  // directory now: one stat per entry noted.
  void markReturned();
  // Whether any such entry is noted: nothing tells a waiting command that
  // one has become a directory, so it must look again at its interval.
  bool noted() const { return !holders_.empty(); }

  // Listener of the path.
  void noteEvent(kpEventType event, kpDir dir);

 private:
  struct Holder {
    kpDir dir;
    std::vector<std::string> entries;  // full names
  };
  void scan(const kpDir& dir);
  void scanTree(const kpDir& dir);
  void forget(const kpDir& dir);

  kpPath path_;
  kpRegisteredInterest interest_;
  std::vector<Holder> holders_;
};

}  // namespace kpath

#endif
