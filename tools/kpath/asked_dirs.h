// The directories a long-running command was asked for. A path built once
// drifts from what a fresh build would give as directories come and go:
// one refused at the start (absent, unreadable, not a directory) may become
// addable, one on the path may become one a fresh build refuses. Each
// refresh reconciles the path with the asked list so that the answers stay
// those of a fresh build of the same disk.
#ifndef KPATH_ASKED_DIRS_H
#define KPATH_ASKED_DIRS_H

#include <string>
#include <vector>

#include "bxkpath.h"

namespace kpath {

// The longest directory name the library accepts in a path.
constexpr size_t kMaxPathDirNameBytes = 1024;

class AskedDirs {
 public:
  // asked: the directories in the order given (absolute, as the path was
  // built from). Directories whose names begin with frozenPrefix (non-empty:
  // the toolbox of a loaded cache) are left as the build made them.
  AskedDirs(kpPath path, std::vector<std::string> asked, std::string frozenPrefix = "");

  // Takes off the path the directories a fresh build would refuse now and
  // adds, each at its place in the asked order, those it would accept now
  // (kpAddDir's listeners see them added and removed). True when the list
  // changed.
  bool reconcile();

  // The asked directories a fresh build would put on the path now, in order.
  std::vector<std::string> wanted() const;

 private:
  bool sameName(const std::string& a, const std::string& b) const;
  bool neverAccepted(const std::string& name) const;
  bool keptAsBuilt(const std::string& name) const;
  bool onPath(const std::string& name) const;

  kpPath path_;
  std::vector<std::string> asked_;
  std::string frozenPrefix_;
};

}  // namespace kpath

#endif
