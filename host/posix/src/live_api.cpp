// The live mode's entry points, its two callbacks and the listener that
// reads the events at the start of every refresh.
#include "../include/bxkpath/posix_host.h"

#if defined(__linux__)

#include <string.h>

#include "live_host.h"
#include "posix_limits.h"

namespace bxposix {

namespace {

void liveListener(kpEventType event, kpDir dir) {
  LiveHost& host = LiveHost::instance();
  switch (event) {
    case kpEventRefreshBegin:
      // Every change that completed before this refresh is in the queue by
      // now: read it all before the library looks at any directory.
      host.drain();
      break;
    case kpEventRefreshEnd:
      host.warnPolledIfChanged();
      break;
    case kpEventPathRemoved:
      host.removePath(kpGetPathOfDir(dir));
      break;
    default:
      break;
  }
}

}  // namespace

void LiveHost::addPath(kpPath path) {
  LivePath p;
  p.interest = kpRegisterPathInterest(path, liveListener);
  paths_.push_back(p);
}

bool LiveHost::holdsPath(const PathMgr* path) const {
  for (const LivePath& p : paths_) {
    if (!p.removed && p.interest.path == path && kpLookupPathname(p.interest.path) != nullptr) {
      return true;
    }
  }
  return false;
}

void LiveHost::removePath(const PathMgr* path) {
  // Called from the path's own listener while it is being removed: the
  // registration (which holds a handle) is let go later, outside the call.
  for (LivePath& p : paths_) {
    if (p.interest.path == path) p.removed = true;
  }
}

void LiveHost::forgetRemovedPaths() {
  bool forgot = false;
  for (size_t i = 0; i < paths_.size();) {
    if (paths_[i].removed || kpLookupPathname(paths_[i].interest.path) == nullptr) {
      kpCancelPathInterest(paths_[i].interest);
      paths_.erase(paths_.begin() + static_cast<long>(i));
      forgot = true;
    } else {
      ++i;
    }
  }
  // The last live path gone: its watches go too.
  if (forgot && paths_.empty()) close();
}

char* liveReadDirectory(kpPath path, const char* dirName, unsigned short** entryAttributes) {
  if (dirName != nullptr) LiveHost::instance().beforeListing(dirName);
  return kpPosixReadDirectory(path, dirName, entryAttributes);
}

long liveModificationTime(kpPath, const char* name) {
  if (name == nullptr) return 0;
  return LiveHost::instance().modificationTime(name);
}

}  // namespace bxposix

bool kpPosixLiveStart(kpPath path, unsigned flags) {
  bxposix::LiveHost& host = bxposix::LiveHost::instance();
  if (path == nullptr || kpLookupPathname(path) == nullptr) return false;
  host.forgetRemovedPaths();
  if (host.holdsPath(path)) {
    if ((flags & KP_POSIX_LIVE_FILES) != 0) host.followFiles();
    return true;
  }
  if (!host.hasPaths() && !host.isOpen() && !host.open()) return false;
  if ((flags & KP_POSIX_LIVE_FILES) != 0) host.followFiles();
  host.addPath(path);
  kpSetIOFcnsNew(path, bxposix::liveReadDirectory, kpPosixDirAccessibility, kpPosixIsReadable,
                 kpPosixIsDirectory, bxposix::liveModificationTime, kpPosixChangeDirectory);
  return true;
}

void kpPosixLiveStop(kpPath path) {
  bxposix::LiveHost& host = bxposix::LiveHost::instance();
  if (path == nullptr || !host.holdsPath(path)) return;
  host.drain();  // what changed so far is marked before polling takes over
  host.removePath(path);
  host.forgetRemovedPaths();
  if (kpLookupPathname(path) != nullptr) {
    kpSetIOFcnsNew(path, kpPosixReadDirectory, kpPosixDirAccessibility, kpPosixIsReadable,
                   kpPosixIsDirectory, kpPosixModificationTime, kpPosixChangeDirectory);
  }
  if (!host.hasPaths()) host.close();
}

bool kpPosixLiveSync(void) { return bxposix::LiveHost::instance().drain(); }

int kpPosixLiveDescriptor(void) { return bxposix::LiveHost::instance().waitDescriptor(); }

bool kpPosixLiveKnowsAccessible(const char* dirName) {
  return dirName != nullptr && bxposix::LiveHost::instance().knowsAccessible(dirName);
}

void kpPosixLiveGetStatus(kpPosixLiveStatus* status) {
  if (status != nullptr) bxposix::LiveHost::instance().status(status);
}

#else

bool kpPosixLiveStart(kpPath, unsigned) { return false; }
void kpPosixLiveStop(kpPath) {}
bool kpPosixLiveSync(void) { return false; }
int kpPosixLiveDescriptor(void) { return -1; }
bool kpPosixLiveKnowsAccessible(const char*) { return false; }
void kpPosixLiveGetStatus(kpPosixLiveStatus* status) {
  if (status != nullptr) memset(status, 0, sizeof *status);
}

#endif
