// The exported refresh, freeze and time-stamp calls.
#include <string.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/path_view.h"
#include "dir/refresh.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"

// Serves the exported calls that re-read a directory, freeze or unfreeze a tree of directories,
// and compare a file's modification time with a saved stamp. Refreshing and freezing both go
// through refreshDir with recurse set to 0; the freeze walk visits subdirectories itself. Newly
// filed entries are sorted into their same-name lists once refreshDir returns. The directory's
// refreshState ties the calls together: freezing sets it, and the stamp calls skip the host for a
// frozen directory.
void kpRefreshDirectory(kpDir dir, kpDirRefreshType type) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr || item->path == nullptr) return;
  PathView* path = item->path;
  // Not read again; it lives until return because path is still used after the listeners and the
  // refresh have run.
  kpPath hold = path->handle();
  if (path->valid) path->notifyListeners(kpEventRefreshBegin, item);
  if (dirTypeOf(item) != kpDirNone && item->linked()) {
    RefreshRequest request = {static_cast<uint32_t>(type),
                              static_cast<uint8_t>(pathDirPreFrozen(item)), 0};
    refreshDir(item, request);
    resortFiledItems(item);
  }
  if (path->valid) path->notifyListeners(kpEventRefreshEnd, item);
}

namespace {

// request is a copy because refreshDir takes a non-const reference, while the walk passes one
// request to every directory.
void freezeOne(PathAllDirItemInfo* dir, RefreshRequest request) {
  if (dir->refreshState == DirFrozen) return;
  // A current directory is frozen as it stands; one in another state is refreshed first, so that
  // an outdated listing is not what gets fixed.
  if (dir->refreshState != DirCurrent) {
    refreshDir(dir, request);
    if (dir->pathDir() != nullptr && dir->pathDir()->linked()) dir->pathDir()->resortNewItems();
    // The refresh can leave the directory disposing, and then its state must not be touched.
    if (dir->disposing) return;
  }
  stopTracking(dir);
  dir->refreshState = DirFrozen;
}

void unfreezeOne(PathAllDirItemInfo* dir) {
  if (dir->refreshState != DirFrozen) return;
  dir->refreshState = DirUnverified;
  takeBaseline(dir);
}

void freezeOrUnfreeze(PathAllDirItemInfo* dir, bool freeze, const RefreshRequest& request) {
  dir->retain();  // a freeze may refresh, and listeners may drop the directory
  if (freeze) {
    freezeOne(dir, request);
  } else {
    unfreezeOne(dir);
  }
  dir->releaseRef();
}

// Walks package and class directories recursively, but returns only this directory's earlier
// state; the results for the children are dropped. So freezing returns true when it was already
// frozen, and unfreezing when there was something to undo.
bool applyFreeze(PathAllDirItemInfo* dir, bool freeze, const RefreshRequest& request) {
  bool wasFrozen = dir->refreshState == DirFrozen;
  dir->retain();
  freezeOrUnfreeze(dir, freeze, request);
  // Size and disposing are read again on each pass, since freezing a child may refresh it and
  // change this directory.
  for (size_t i = 0; i < dir->packageDirs.size() && !dir->disposing; ++i) {
    applyFreeze(dir->packageDirs[i], freeze, request);
  }
  for (size_t i = 0; i < dir->classDirs.size() && !dir->disposing; ++i) {
    applyFreeze(dir->classDirs[i], freeze, request);
  }
  if (dir->privateDir != nullptr && !dir->disposing) {
    freezeOrUnfreeze(dir->privateDir, freeze, request);
  }
  dir->releaseRef();
  return wasFrozen;
}

bool setFrozen(const kpDir& handle, bool freeze) {
  PathAllDirItemInfo* dir = handle.get();
  kpDirType type = dirTypeOf(dir);
  if (type == kpDirNone) return false;
  // A directory of this type can be unfrozen but not frozen.
  if (type == kpDirCurrent && freeze) return false;
  kpPath hold = dir->path->handle();
  RefreshRequest request = {kpRefreshIfChanged, static_cast<uint8_t>(pathDirPreFrozen(dir)), 0};
  return applyFreeze(dir, freeze, request);
}

}  // namespace

bool kpFreeze(kpDir dir) { return setFrozen(dir, true); }
bool kpUnFreeze(kpDir dir) { return setFrozen(dir, false); }

bool kpIsFrozen(const kpDir& dir) {
  return dirTypeOf(dir.get()) != kpDirNone && dir.get()->refreshState == DirFrozen;
}

bool kpSetDirChanged(kpDir dir) {
  PathAllDirItemInfo* item = dir.get();
  if (dirTypeOf(item) == kpDirNone) return false;
  RefreshState before = item->refreshState;
  setChangedState(item, DirStale);
  return before != item->refreshState;
}

kpTimeStamp_tag* kpCreateTimeStamp() {
  kpTimeStamp_tag* ts = static_cast<kpTimeStamp_tag*>(hostCalloc(1, sizeof(kpTimeStamp_tag)));
  if (ts != nullptr) {
    ts->stamp = -1;
    ts->dirCheckCount = 0;
  }
  return ts;
}

void kpDestroyTimeStamp(kpTimeStamp_tag* ts) { hostFree(ts); }

void kpCopyTimeStamp(kpTimeStamp_tag* to, kpTimeStamp_tag* from) {
  if (to != nullptr && from != nullptr) *to = *from;
}

bool kpIsFileTimeStampDifferent(kpTimeStamp_tag* a, kpTimeStamp_tag* b) {
  if (a == nullptr || b == nullptr) return a != b;
  // Only the stamps count; dirCheckCount is not compared.
  return a->stamp != b->stamp;
}

bool kpHasFileChanged(kpDir dir, const char* name, kpTimeStamp_tag* ts, kpTimeStampUpdate update) {
  PathAllDirItemInfo* item = dir.get();
  if (item == nullptr || ts == nullptr || item->path == nullptr) return false;
  if (kpIsFrozen(dir)) return false;  // frozen directories cost no call
  long stamp = item->path->callModificationTime(name);
  if (stamp == ts->stamp) return false;
  // With a saved stamp of 100 and a host answer of 130, an updating call saves 130 and the next
  // one reports no change; without the update each call reports it again.
  if (update == kpUpdateTimeStamp) ts->stamp = stamp;
  return true;
}

bool kpGetTimeStampFromDir(kpDir dir, const char* name, kpTimeStamp_tag* ts) {
  PathAllDirItemInfo* item = dir.get();
  if (dirTypeOf(item) == kpDirNone || ts == nullptr) return false;
  long stamp = item->frozen() ? 0 : item->path->callModificationTime(name);
  if (stamp != 0) {
    ts->stamp = stamp;
    ts->dirCheckCount = item->checkCount;
  } else {
    ts->stamp = -1;
    ts->dirCheckCount = 0;
  }
  // True also when no stamp was found; the caller recognises that by a stamp of -1.
  return true;
}

bool kpGetTimeStamp(kpPath path, const char* name, kpTimeStamp_tag* ts) {
  if (name == nullptr) return false;
  size_t dirLength = 0;
  lastPathComponent(name, &dirLength);
  // A length equal to the buffer size is refused too, as the closing NUL needs a byte.
  if (dirLength >= kFullNameBufferSize) return false;
  char dirPart[kFullNameBufferSize];
  memcpy(dirPart, name, dirLength);
  dirPart[dirLength] = '\0';
  return kpGetTimeStampFromDir(kpFindDirFullName(path, dirPart), name, ts);
}
