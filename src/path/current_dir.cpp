// The current-directory slot (position 0) of a path's list.
#include <string.h>

#include "bxkpath.h"
#include "dir/dir_scan.h"
#include "dir/items.h"
#include "dir/refresh.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/path_mgr.h"

namespace {

const char kTooLong[] = "Directory name too long";
const char kChangeFailed[] = "Failed to change current directory";
const char kPermissionDenied[] = "Directory permission denied";
const char kNonexistent[] = "Name is nonexistent or not a directory";
const char kAccessFailure[] = "Directory access failure";

// Asks the accessibility callback about name. Returns true when it passes;
// *text is the failure text that goes with the answer either way.
bool checkAccessible(PathMgr* path, const char* name, const char** text) {
  *text = kNonexistent;
  if (name == nullptr) return true;
  switch (path->callDirAccessibility(name)) {
    case kpDirAccessible:
      return true;
    case kpDirPermissionDenied:
      *text = kPermissionDenied;
      return false;
    case kpDirNonexistent:
      return false;
    default:
      *text = kAccessFailure;
      return false;
  }
}

}  // namespace

const char* PathInfo::setCurrentDir(const char* dirName) {
  PathHold hold(path);
  char saved[kDirNameBufferSize];
  char target[kDirNameBufferSize];
  hostGetCwd(saved, sizeof saved);
  const char* failure = nullptr;
  char* normalized = nullptr;
  bool owns = path->hasFlag(kOwnsProcessCwd);

  if (dirName != nullptr) {
    size_t length = strlen(dirName);
    if (length > kMaxDirNameLength) return kTooLong;
    memcpy(target, dirName, length + 1);
    if (owns) {
      if (path->callChangeDirectory(target) != 0) {
        checkAccessible(path, target, &failure);
        goto fail;
      }
      // The directory now in effect, as the system names it.
      hostGetCwd(target, sizeof target);
    }
  } else {
    hostGetCwd(target, sizeof target);
  }
  if (normalizeDirNameWithWarning(target, false, &normalized) <= 0) {
    kpFreeNormalizedDirName(normalized);
    failure = kChangeFailed;
    goto fail;
  }
  {
    const char* text = nullptr;
    if (!checkAccessible(path, normalized, &text)) {
      kpFreeNormalizedDirName(normalized);
      failure = text;
      goto fail;
    }
    if (!path->valid) {  // the host removed the path meanwhile
      kpFreeNormalizedDirName(normalized);
      return nullptr;
    }
  }
  {
    PathDirItemInfo* item = new PathDirItemInfo(path, normalized, pathDirKey(normalized), 0);
    kpFreeNormalizedDirName(normalized);
    if (item != nullptr && (!item->named() || item->fullNameText == nullptr)) {
      item->unlinkAndRelease();  // out of memory
      item = nullptr;
    }
    if (item == nullptr) {
      failure = kChangeFailed;
      goto fail;
    }
    item->retain();
    if (path->valid) path->notifyListeners(kpEventCWDChanging, path->nullDir());
    if (!path->valid) {  // a listener removed the path
      item->unlinkAndRelease();
      item->releaseRef();
      return nullptr;
    }

    if (!dirs.empty()) {
      // The old directory leaves while it still holds the slot, so that
      // its removal event sees it as the current directory.
      PathDirItemInfo* old = dirs[0];
      old->retain();
      if (old->memberCount > 0 && --old->memberCount == 0) old->dispose();
      old->memberships.squeeze(Membership{this, 0});
      if (!dirs.empty() && dirs[0] == old) {
        old->position = -1;
        dirs[0] = item;
      }
      old->releaseRef();
    } else {
      dirs.push_back(item);
    }
    if (!path->valid || dirs.empty() || dirs[0] != item) {
      // A listener of the old directory's removal changed the current
      // directory again (or removed the path): that change stands, and
      // this directory, never announced, is dropped quietly.
      item->unlinkAndRelease();
      item->releaseRef();
      return nullptr;
    }
    item->memberships.push_back(Membership{this, 0});
    if (isActive()) item->position = 0;
    path->dirItems.push_back(item);

    initialRead(item, path->hasFlag(kFreezeAddedDirs) || item->preFrozen);
    if (path->valid) path->notifyListeners(kpEventDirAdded, item);
    if (isActive() && item->linked()) item->resortNewItems();
    // Relative directories now name other directories: read them again.
    for (size_t i = 0; i < dirs.size() && path->valid; ++i) {
      if (dirs[i]->itemClass == ItemClass::RelativeDir) reloadRelativeDir(dirs[i]);
    }
    if (path->valid) path->notifyListeners(kpEventCWDChanged, path->nullDir());
    item->releaseRef();
    return nullptr;
  }

fail:
  // Restores the process's directory after a change that went wrong.
  path->callChangeDirectory(saved);
  return failure;
}
