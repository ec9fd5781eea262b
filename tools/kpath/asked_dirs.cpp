#include "asked_dirs.h"

#include <strings.h>

#include "bxkpath/posix_host.h"
#include "names.h"
#include "walk.h"

namespace kpath {

AskedDirs::AskedDirs(kpPath path, std::vector<std::string> asked, std::string frozenPrefix)
    : path_(path), asked_(std::move(asked)), frozenPrefix_(std::move(frozenPrefix)) {}

// Directory names compare as the path compares them (its duplicate test).
bool AskedDirs::sameName(const std::string& a, const std::string& b) const {
  if (kpGetPathCaseSensitivity(path_)) return a == b;
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The refusals of kpAddDir that depend on the name alone, never on the
// disk: such a name is refused by every build.
bool AskedDirs::neverAccepted(const std::string& name) const {
  return name.size() > kMaxPathDirNameBytes || kpIsDirNameMethodDirName(name.c_str()) ||
         kpIsDirNamePackageDirName(name.c_str()) || sameName(lastComponent(name), "private");
}

bool AskedDirs::keptAsBuilt(const std::string& name) const {
  return !frozenPrefix_.empty() && startsWith(name, frozenPrefix_);
}

bool AskedDirs::onPath(const std::string& name) const {
  for (const kpDir& d : pathDirs(path_)) {
    if (kpGetDirType(d) == kpDirPath && sameName(dirName(d), name)) return true;
  }
  return false;
}

std::vector<std::string> AskedDirs::wanted() const {
  std::vector<std::string> out;
  for (const std::string& name : asked_) {
    if (neverAccepted(name)) continue;
    bool duplicate = false;
    for (const std::string& w : out) duplicate = duplicate || sameName(w, name);
    if (duplicate) continue;
    if (keptAsBuilt(name)) {
      // Such a directory stays where the build put it, or off.
      if (onPath(name)) out.push_back(name);
      continue;
    }
    if (kpPosixDirAccessibility(path_, name.c_str()) == kpDirAccessible) out.push_back(name);
  }
  return out;
}

bool AskedDirs::reconcile() {
  std::vector<std::string> want = wanted();
  std::vector<kpDir> current;
  for (const kpDir& d : pathDirs(path_)) {
    if (kpGetDirType(d) == kpDirPath) current.push_back(d);
  }
  auto matches = [&](const std::vector<kpDir>& dirs) {
    if (dirs.size() != want.size()) return false;
    for (size_t i = 0; i < dirs.size(); ++i) {
      if (!sameName(dirName(dirs[i]), want[i])) return false;
    }
    return true;
  };
  if (matches(current)) return false;
  // Off first: what a fresh build would refuse now.
  std::vector<kpDir> kept;
  for (const kpDir& d : current) {
    bool wantedNow = false;
    for (const std::string& w : want) wantedNow = wantedNow || sameName(dirName(d), w);
    if (wantedNow) {
      kept.push_back(d);
    } else {
      kpRemoveDir(d);
    }
  }
  if (matches(kept)) return true;
  // Then on, each at its place: the directories up to the first one
  // missing stay, the rest of the list is laid again after them.
  // kpReplacePath moves the directories already there (their contents
  // kept) and adds the new ones; a name holding a list separator cannot
  // go through it, and then the tail is removed and added again in order.
  bool separator = false;
  std::string list;
  for (const std::string& w : want) {
    separator = separator || w.find_first_of(":;") != std::string::npos;
    list += (list.empty() ? "" : ":") + w;
  }
  if (!separator) {
    kpReplacePath(path_, list.c_str());
    return true;
  }
  size_t same = 0;
  while (same < kept.size() && same < want.size() && sameName(dirName(kept[same]), want[same])) {
    ++same;
  }
  for (size_t i = same; i < kept.size(); ++i) kpRemoveDir(kept[i]);
  for (size_t i = same; i < want.size(); ++i) kpAddDir(path_, want[i].c_str(), kpAddAtEnd);
  return true;
}

}  // namespace kpath
