// Time stamps, change checks, re-reads and freezing of directory items.
#include "dir/refresh.h"

#include <time.h>

#include "dir/dir_reader.h"
#include "dir/dir_scan.h"
#include "dir/items.h"
#include "dir/path_view.h"
#include "host/limits.h"
#include "host/messages.h"

namespace {

long stampOf(PathAllDirItemInfo* dir) {
  char name[kFullNameBufferSize];
  long stamp = dir->path->callModificationTime(dir->fullName(name));
  if (stamp > dir->path->latestStamp) dir->path->latestStamp = stamp;
  return stamp;
}

// The present as the stamps know it: the later of time() and the latest
// directory stamp seen. File systems with fine-grained stamps take them
// from a finer clock than the coarse one time() reads, so a stamp can be
// a second ahead of time(); a stamp of the present second must still
// count as "changed within this second" then.
long now(const PathAllDirItemInfo* dir) {
  long t = static_cast<long>(time(nullptr));
  return dir->path->latestStamp > t ? dir->path->latestStamp : t;
}

constexpr uint32_t kTrackingStopped = 5;

}  // namespace

RefreshState settledState(bool frozen, const DirReader& reader) {
  if (frozen) return DirFrozen;
  // A listing the host could not give was read as empty; the directory
  // stays due for a re-read, so the next refresh lists it again instead of
  // trusting an unchanged time stamp.
  return reader.failed ? DirStale : DirCurrent;
}

bool pathDirPreFrozen(const PathAllDirItemInfo* dir) {
  return dir->pathDir() != nullptr && dir->pathDir()->preFrozen;
}

void recordStamp(PathAllDirItemInfo* dir) {
  dir->dirTimeStamp = stampOf(dir);
  // A directory changed within this or the previous second is recorded as
  // older than it is, so that a change made in the same second as the read
  // is seen by the next check.
  long t = now(dir);
  if (dir->dirTimeStamp >= t - 1) dir->dirTimeStamp = t - 2;
}

void stopTracking(PathAllDirItemInfo* dir) {
  dir->checkCount = 1;
  dir->stampTracking = kTrackingStopped;
}

void takeBaseline(PathAllDirItemInfo* dir) {
  stopTracking(dir);
  dir->stampTracking = 1;
  recordStamp(dir);
}

bool noteChange(PathAllDirItemInfo* dir, long stamp) {
  ++dir->checkCount;
  dir->refreshState = DirStale;
  if (stamp != 0) {
    dir->dirFlags |= kDirStampTaken;
    if (dir->stampTracking != kTrackingStopped) dir->dirTimeStamp = stamp;
  }
  return true;
}

bool noteNoChange(PathAllDirItemInfo* dir) {
  if (dir->refreshState == DirStale) return noteChange(dir, 0);
  if (dir->refreshState == DirUnverified) dir->refreshState = DirCurrent;
  if (dir->stampTracking != kTrackingStopped) ++dir->checkCount;
  return false;
}

bool checkStamp(PathAllDirItemInfo* dir) {
  if (dir->refreshState == DirFrozen) return false;
  long stamp = stampOf(dir);
  if (stamp == dir->dirTimeStamp) return noteNoChange(dir);
  long t = now(dir);
  if (stamp != t && stamp != t - 1) return noteChange(dir, stamp);
  // Changed within this or the previous second: report a change but
  // record nothing, so the next check reports it again.
  return true;
}

bool hasChanged(PathAllDirItemInfo* dir) {
  switch (dir->refreshState) {
    case DirFrozen:
      return false;
    case DirNeverRead:
    case DirStale:
      return true;
    default:
      return checkStamp(dir);
  }
}

namespace {

// A special directory whose listing failed may have stopped being a
// directory while its parent's listing did not change (the target of a
// link removed): its parent is then due for a re-read.
void noteIfGone(PathAllDirItemInfo* dir) {
  PathAllDirItemInfo* parent = dir->parent;
  if (parent == nullptr || dir->disposing || !dir->linked()) return;
  char name[kFullNameBufferSize];
  if (dir->path->callIsDirectory(dir->fullName(name))) return;
  parent->dirFlags |= kDirChildGone;
  setChangedState(parent, DirStale);
}

}  // namespace

void reload(PathAllDirItemInfo* dir, const RefreshRequest& request) {
  if ((dir->dirFlags & kDirStampTaken) == 0) {
    RefreshState state = dir->refreshState;
    checkStamp(dir);
    dir->refreshState = state;
  }
  noteSeen(dir);
  dir->dirFlags &= ~kDirStampTaken;
  markChildren(dir);
  char name[kFullNameBufferSize];
  dir->fullName(name);
  DirReader reader;
  openListing(reader, dir->path, name);
  dir->rescan(reader, request);  // files the listing, then sweeps what it left out
  if (dir->path->valid) dir->path->notifyListeners(kpEventDirReloaded, dir);
  dir->refreshState = settledState(request.freezeAfter != 0, reader);
  if (reader.failed) noteIfGone(dir);
}

bool refreshDir(PathAllDirItemInfo* dir, RefreshRequest& request) {
  if (request.type == kpRefreshDefault) request.type = kpRefreshIfChanged;
  dir->retain();  // host callbacks and listeners may remove the directory
  RefreshState s0 = dir->refreshState;
  bool descend = true;
  bool result = false;
  if (s0 != DirStale) {
    switch (request.type) {
      case kpRefreshForce:
        if (s0 != DirFrozen) dir->refreshState = DirStale;
        break;
      case kpRefreshForceFrozen:
        dir->refreshState = DirStale;
        break;
      case kpRefreshIfChanged:
        if (s0 == DirFrozen) {
          descend = false;
        } else if (hasChanged(dir)) {
          dir->refreshState = DirStale;
        }
        break;
      default:
        break;
    }
  }
  if (dir->refreshState == DirStale && !dir->disposing) {
    reload(dir, request);
    if (dir->path->hasFlag(kReloadMessages)) sendInfo("%s reloaded.", dir->exactName());
    result = true;
  }
  if (request.recurse && descend && !dir->disposing) {
    for (size_t i = 0; i < dir->packageDirs.size() && !dir->disposing; ++i) {
      if (refreshDir(dir->packageDirs[i], request)) result = true;
    }
    for (size_t i = 0; i < dir->classDirs.size() && !dir->disposing; ++i) {
      if (refreshDir(dir->classDirs[i], request)) result = true;
    }
    if (dir->privateDir != nullptr && !dir->disposing && refreshDir(dir->privateDir, request)) {
      result = true;
    }
  }
  if ((dir->dirFlags & kDirChildGone) != 0 && !dir->disposing) {
    dir->dirFlags &= ~kDirChildGone;
    if (dir->refreshState == DirStale || s0 == DirFrozen) {
      reload(dir, request);
      result = true;
    }
  }
  if (s0 == DirFrozen) dir->refreshState = DirFrozen;
  dir->releaseRef();
  return result;
}

void refreshTree(PathAllDirItemInfo* dir, kpDirRefreshType type) {
  if (dirTypeOf(dir) == kpDirNone) return;
  RefreshRequest request = {static_cast<uint32_t>(type),
                            static_cast<uint8_t>(pathDirPreFrozen(dir)), 1};
  dir->retain();
  refreshDir(dir, request);
  resortFiledItems(dir);
  dir->releaseRef();
}

void resortFiledItems(PathAllDirItemInfo* dir) {
  PathDirItemInfo* top = dir->pathDir();
  // Without a block of new items there is nothing to sort or free.
  if (top != nullptr && top->newItems.begin() != nullptr) top->resortNewItems();
}

namespace {

// Every line of a block whose size the compiler knows.
template <size_t kSize>
inline void prefetchLines(const void* block) {
  const char* bytes = static_cast<const char*>(block);
  for (size_t offset = 0; offset < kSize; offset += kCacheLineSize)
    __builtin_prefetch(bytes + offset);
  __builtin_prefetch(bytes + kSize - 1);
}

}  // namespace

void prefetchRefreshes(const HostVec<PathDirItemInfo*>& dirs, size_t next) {
  // Items first, further ahead: a name's address is read from its item
  // once the item has arrived.
  size_t item = next + kPrefetchDirsAhead;
  if (item < dirs.size() && dirs[item] != nullptr) {
    prefetchLines<sizeof(PathDirItemInfo)>(dirs[item]);
  }
  size_t named = item - 1;
  if (named < dirs.size() && dirs[named] != nullptr && dirs[named]->fullNameText != nullptr) {
    const char* name = dirs[named]->fullNameText;
    __builtin_prefetch(name);
    __builtin_prefetch(name + dirs[named]->fullNameLength);
  }
}

void setChangedState(PathAllDirItemInfo* dir, RefreshState state) {
  if (dirTypeOf(dir) == kpDirNone) return;
  if (dir->refreshState == DirCurrent || dir->refreshState == DirUnverified) {
    dir->refreshState = state;
  }
}

void setTreeChangedState(PathAllDirItemInfo* dir, RefreshState state) {
  setChangedState(dir, state);
  for (PathPackageDirItemInfo* package : dir->packageDirs) setTreeChangedState(package, state);
  for (PathClassDirItemInfo* cls : dir->classDirs) setTreeChangedState(cls, state);
  if (dir->privateDir != nullptr) setChangedState(dir->privateDir, state);
}

void reloadRelativeDir(PathDirItemInfo* dir) {
  if (dir->refreshState == DirNeverRead) return;
  stopTracking(dir);
  if (dir->path->callIsDirectory(dir->fullNameText)) takeBaseline(dir);
  dir->dirFlags &= ~kDirStampTaken;
  dir->stampTracking = 1;
  dir->refreshState = DirStale;
  refreshTree(dir, kpRefreshIfChanged);
}
