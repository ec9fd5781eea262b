#include "asked_dirs.h"

#include <unistd.h>

#include "bxkpath/posix_host.h"
#include "names.h"
#include "walk.h"

namespace kpath {

namespace {

// Whether the POSIX host's accessibility test would accept the directory
// now (it exists, is a directory or a link to one, and can be read and
// searched), in one system call: "DIR/." resolves only through a
// directory, and only with search permission on it.
bool addableNow(const std::string& dir) {
  // A directory the live host watches is known to be, with no system call.
  if (kpPosixLiveKnowsAccessible(dir.c_str())) return true;
  return access((dir == "/" ? dir + "." : dir + "/.").c_str(), R_OK | X_OK) == 0;
}

}  // namespace

AskedDirs::AskedDirs(kpPath path, const std::vector<std::string>& asked, std::string frozenPrefix)
    : path_(path), exact_(kpGetPathCaseSensitivity(path)) {
  for (const std::string& name : asked) {
    // The refusals that depend on the name alone stay refusals.
    if (neverAccepted(name)) continue;
    bool kept = !frozenPrefix.empty() && startsWith(name, frozenPrefix);
    asked_.push_back(Asked{name, keyOf(name), kept});
    anyKeptAsBuilt_ = anyKeptAsBuilt_ || kept;
  }
  awaiting_ = asked_.size();
}

// Directory names compare as the path compares them (its duplicate test).
std::string AskedDirs::keyOf(const std::string& name) const {
  return exact_ ? name : lowerCase(name);
}

// The refusals of kpAddDir that depend on the name alone, never on the
// disk: such a name is refused by every build.
bool AskedDirs::neverAccepted(const std::string& name) const {
  return name.size() > kMaxPathDirNameBytes || kpIsDirNameMethodDirName(name.c_str()) ||
         kpIsDirNamePackageDirName(name.c_str()) || keyOf(lastComponent(name)) == "private";
}

std::vector<const AskedDirs::Asked*> AskedDirs::wanted(
    const std::unordered_set<std::string>& onPath) {
  std::vector<const Asked*> out;
  seen_.clear();
  for (const Asked& a : asked_) {
    if (seen_.count(a.key) != 0) continue;  // a duplicate of one added
    // A cached directory stays where the build put it, or off.
    bool accepted = a.keptAsBuilt ? onPath.count(a.key) != 0 : addableNow(a.name);
    if (!accepted) continue;
    seen_.insert(a.key);
    out.push_back(&a);
  }
  awaiting_ = 0;
  for (const Asked& a : asked_) {
    if (!a.keptAsBuilt && seen_.count(a.key) == 0) ++awaiting_;
  }
  return out;
}

bool AskedDirs::reconcile() {
  std::vector<kpDir> current;
  std::vector<std::string> currentNames;
  for (const kpDir& d : pathDirs(path_)) {
    if (kpGetDirType(d) != kpDirPath) continue;
    current.push_back(d);
    currentNames.push_back(dirName(d));
  }
  std::unordered_set<std::string> onPath;
  if (anyKeptAsBuilt_) {
    for (const std::string& n : currentNames) onPath.insert(keyOf(n));
  }
  std::vector<const Asked*> want = wanted(onPath);
  // The path holds the names as they were asked: most refreshes end here.
  bool same = current.size() == want.size();
  for (size_t i = 0; same && i < want.size(); ++i) same = currentNames[i] == want[i]->name;
  if (same) return false;
  // Off first: what a fresh build would refuse now.
  std::unordered_set<std::string> wantedKeys;
  for (const Asked* w : want) wantedKeys.insert(w->key);
  std::vector<std::string> keptKeys;
  std::vector<kpDir> kept;
  for (size_t i = 0; i < current.size(); ++i) {
    std::string key = keyOf(currentNames[i]);
    if (wantedKeys.count(key) != 0) {
      kept.push_back(current[i]);
      keptKeys.push_back(key);
    } else {
      kpRemoveDir(current[i]);
    }
  }
  same = kept.size() == want.size();
  for (size_t i = 0; same && i < want.size(); ++i) same = keptKeys[i] == want[i]->key;
  if (same) return true;
  // Then on, each at its place. kpReplacePath moves the directories
  // already there (their contents kept) and adds the new ones; a name
  // holding a list separator cannot go through it, and then the list from
  // the first one out of place on is removed and added again in order.
  bool separator = false;
  std::string list;
  for (const Asked* w : want) {
    separator = separator || w->name.find_first_of(":;") != std::string::npos;
    list += (list.empty() ? "" : ":") + w->name;
  }
  if (!separator) {
    kpReplacePath(path_, list.c_str());
    return true;
  }
  size_t inPlace = 0;
  while (inPlace < kept.size() && inPlace < want.size() &&
         keptKeys[inPlace] == want[inPlace]->key) {
    ++inPlace;
  }
  for (size_t i = inPlace; i < kept.size(); ++i) kpRemoveDir(kept[i]);
  for (size_t i = inPlace; i < want.size(); ++i) kpAddDir(path_, want[i]->name.c_str(), kpAddAtEnd);
  return true;
}

}  // namespace kpath
