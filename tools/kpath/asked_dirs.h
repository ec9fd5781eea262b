// The directories a long-running command was asked for. A path built once
// drifts from what a fresh build would give as directories come and go:
// one refused at the start (absent, unreadable, not a directory) may become
// addable, one on the path may become one a fresh build refuses. Each
// refresh reconciles the path with the asked list so that the answers stay
// those of a fresh build of the same disk.
#ifndef KPATH_ASKED_DIRS_H
#define KPATH_ASKED_DIRS_H

#include <string>
#include <unordered_set>
#include <vector>

#include "bxkpath.h"

namespace kpath {

// The longest directory name the library accepts in a path.
constexpr size_t kMaxPathDirNameBytes = 1024;

class AskedDirs {
 public:
  // asked: the directories in the order given (absolute, as the path was
  // built from them, its case rule set). Directories whose names begin with
  // frozenPrefix (non-empty: the toolbox of a loaded cache) are left as the
  // build made them.
  AskedDirs(kpPath path, const std::vector<std::string>& asked, std::string frozenPrefix = "");

  // Takes off the path the directories a fresh build would refuse now and
  // adds, each at its place in the asked order, those it would accept now
  // (the path's listeners see them added and removed). Costs one system
  // call per asked directory. True when the list changed.
  bool reconcile();
  // Whether some asked directory was off the path at the last reconcile
  // (before the first: assumed so). Nothing tells a waiting command that
  // such a directory has appeared: it must look again at its interval.
  bool awaitsSome() const { return awaiting_ > 0; }

 private:
  struct Asked {
    std::string name;
    std::string key;  // the name as the path compares it
    bool keptAsBuilt;
  };
  std::string keyOf(const std::string& name) const;
  bool neverAccepted(const std::string& name) const;
  // The asked directories a fresh build would put on the path now, in order.
  std::vector<const Asked*> wanted(const std::unordered_set<std::string>& onPath);

  kpPath path_;
  bool exact_;
  std::vector<Asked> asked_;
  bool anyKeptAsBuilt_ = false;
  std::unordered_set<std::string> seen_;  // reused by wanted()
  size_t awaiting_ = 0;                   // asked, not on the path, at the last wanted()
};

}  // namespace kpath

#endif
