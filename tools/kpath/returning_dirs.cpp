/*
 * Remembers which listed files have names that would make them special directories, and asks for a
 * reread once one has become a directory. The constructor scans the whole tree and then registers
 * a listener, through which noteEvent keeps holders_ in step with directories added, reloaded or
 * removed. markReturned only marks, so it has to run before the refresh that is to act on it.
 */
#include "returning_dirs.h"

#include <strings.h>
#include <sys/stat.h>

#include "walk.h"

namespace kpath {

namespace {

ReturningDirs* following = nullptr;

void onPathEvent(kpEventType event, kpDir dir) {
  if (following != nullptr) following->noteEvent(event, dir);
}

bool hasSpecialName(const std::string& file, bool exact) {
  std::string last = lastComponent(file);
  // A bare "@" or "+" has no name after the sign and does not count.
  if (last.size() > 1 && (last[0] == '@' || last[0] == '+')) return true;
  return exact ? last == "private" : strcasecmp(last.c_str(), "private") == 0;
}

bool isDirectory(const std::string& name) {
  struct stat st;
  // stat follows links, so a link counts as soon as its target is a directory again.
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ReturningDirs::ReturningDirs(kpPath path) : path_(path) {
  following = this;
  for (const kpDir& dir : pathDirs(path_)) scanTree(dir);
  interest_ = kpRegisterPathInterest(path_, onPathEvent);
}

ReturningDirs::~ReturningDirs() {
  kpCancelPathInterest(interest_);
  if (following == this) following = nullptr;
}

void ReturningDirs::forget(const kpDir& dir) {
  for (size_t i = 0; i < holders_.size(); ++i) {
    if (kpIsSameDir(holders_[i].dir, dir)) {
      holders_.erase(holders_.begin() + static_cast<long>(i));
      return;
    }
  }
}

void ReturningDirs::scan(const kpDir& dir) {
  // Dropping the old record first keeps a directory to one Holder, also when it is scanned again.
  forget(dir);
  bool exact = kpGetPathCaseSensitivity(path_);
  Holder holder{dir, {}};
  for (const std::string& f : filesOf(dir, nullptr)) {
    if (hasSpecialName(f, exact)) holder.entries.push_back(f);
  }
  // Directories without such entries are not kept, which lets noted test holders_ for emptiness
  // alone.
  if (!holder.entries.empty()) holders_.push_back(holder);
}

void ReturningDirs::scanTree(const kpDir& dir) {
  scan(dir);
  std::vector<kpDir> nested = packageDirsOf(dir);
  for (const kpDir& c : classDirsOf(dir)) nested.push_back(c);
  kpDir p = privateDirOf(dir);
  if (kpGetDirType(p) != kpDirNone) nested.push_back(p);
  for (const kpDir& d : nested) scanTree(d);
}

void ReturningDirs::noteEvent(kpEventType event, kpDir dir) {
  if (event == kpEventDirAdded) {
    scanTree(dir);
  } else if (event == kpEventDirReloaded) {
    scan(dir);
  } else if (event == kpEventDirRemoved) {
    forget(dir);
  }
}

void ReturningDirs::markReturned() {
  for (const Holder& h : holders_) {
    for (const std::string& entry : h.entries) {
      if (isDirectory(entry)) {
        kpSetDirChanged(h.dir);
        break;
      }
    }
  }
}

}  // namespace kpath
