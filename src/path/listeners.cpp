// Listener registration, the host's change reports and bulk refresh.
#include <string.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/refresh.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/path_mgr.h"

namespace {

kpRegisteredInterest registerSlot(kpPath& path, const ListenerSlot& filled) {
  kpRegisteredInterest interest;
  // The index stays -1 until the listener is stored, so a failed registration can be passed to
  // kpCancelPathInterest, which ignores negative indexes.
  interest.index = -1;
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr)) return interest;
  ListenerSlot slot = filled;
  // Each registration takes a new serial, so a reused slot can be told from its earlier use. The 0
  // passed in by the callers is only a placeholder.
  slot.serial = mgr->nextListenerSerial++;
  size_t index = 0;
  while (index < mgr->listeners.size() && !mgr->listeners[index].isFree()) ++index;
  // A free slot is reused before the array grows. With slots 0 and 2 taken and 1 free, the new
  // listener gets index 1.
  if (index < mgr->listeners.size()) {
    mgr->listeners[index] = slot;
  } else if (!mgr->listeners.push_back(slot)) {
    return interest;
  }
  interest.path = path;
  interest.index = static_cast<int>(index);
  return interest;
}

}  // namespace

kpRegisteredInterest kpRegisterPathInterest(kpPath path, kpListenerFcn listener) {
  return registerSlot(path, ListenerSlot{listener, nullptr, nullptr, 0});
}

kpRegisteredInterest kpRegisterPathInterestWithData(kpPath path, kpListenerDataFcn listener,
                                                    void* userData) {
  return registerSlot(path, ListenerSlot{nullptr, listener, userData, 0});
}

void kpCancelPathInterest(kpRegisteredInterest interest) {
  PathMgr* mgr = interest.path.get();
  if (!pathIsUsable(mgr)) return;
  if (interest.index >= 0 && static_cast<size_t>(interest.index) < mgr->listeners.size()) {
    // The slot is emptied in place and not erased, since erasing would shift later listeners and
    // break the indexes their holders keep.
    mgr->listeners[static_cast<size_t>(interest.index)] =
        ListenerSlot{nullptr, nullptr, nullptr, 0};
  }
}

// Marks the named directory if it is known. Otherwise special directories are peeled off one at a
// time: "/a/@Foo/private" falls back to "/a/@Foo" and then to "/a". When no step finds a
// directory, the whole path is marked as unverified and the null directory is returned.
kpDir kpSetDirChanged(kpPath path, const char* name) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr)) return kpDir();
  kpDir dir = kpFindDirFullName(path, name);
  if (kpGetDirType(dir) != kpDirNone) {
    // This is the overload that takes a directory handle, not a recursive call.
    kpSetDirChanged(dir);
    return dir;
  }
  if (name != nullptr) {
    size_t parentLength = 0;
    const char* last = lastPathComponent(name, &parentLength);
    // Only a class, package or private directory hands the change to its parent; an unknown plain
    // directory goes straight to the fallback below.
    bool inSpecialDir = last != nullptr && (last[0] == '@' || last[0] == '+' ||
                                            compareNames(last, "private", mgr->caseSensitive) == 0);
    // Each step works on a strictly shorter name, so the walk ends.
    if (inSpecialDir && parentLength > 0 && parentLength < strlen(name) &&
        parentLength < kFullNameBufferSize) {
      char parent[kFullNameBufferSize];
      memcpy(parent, name, parentLength);
      parent[parentLength] = '\0';
      return kpSetDirChanged(path, parent);
    }
  }
  kpChangedUnknownDir(path);
  return kpDir(mgr->nullDir());
}

// Reports a change to one entry by marking the directory that holds it: "/usr/lib/x" marks
// "/usr/lib".
kpDir kpSetFullnameChanged(kpPath path, const char* fullName) {
  if (assertPathInvalid(path)) return kpDir();
  if (fullName == nullptr) return kpDir(path.get()->nullDir());
  size_t parentLength = 0;
  lastPathComponent(fullName, &parentLength);
  char parent[kFullNameBufferSize];
  // A directory part too long for the buffer is treated like a missing one, so "" is passed on.
  if (parentLength >= kFullNameBufferSize) parentLength = 0;
  memcpy(parent, fullName, parentLength);
  parent[parentLength] = '\0';
  return kpSetDirChanged(path, parent);
}

// Marks the parent and not the removed directory itself: for "/a/b" the directory marked and
// returned is "/a". Unlike kpSetFullnameChanged, an unknown parent marks nothing.
kpDir kpSetDirRemoved(kpPath path, const char* name) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr)) return kpDir();
  size_t parentLength = 0;
  if (name != nullptr) lastPathComponent(name, &parentLength);
  char parent[kFullNameBufferSize];
  if (parentLength >= kFullNameBufferSize) parentLength = 0;
  if (name != nullptr) memcpy(parent, name, parentLength);
  parent[parentLength] = '\0';
  kpDir dir = kpFindDirFullName(path, parent);
  if (kpGetDirType(dir) != kpDirNone) kpSetDirChanged(dir);
  return dir;
}

namespace {

// Only sets the state on the tree under each directory of the active list. Reading the directories
// again is left to a refresh such as kpRefreshAllDirectories.
void markAll(kpPath& path, RefreshState state) {
  PathInfo* list = path.get()->activeList();
  if (list == nullptr) return;
  for (size_t i = 0; i < list->dirs.size(); ++i) setTreeChangedState(list->dirs[i], state);
}

}  // namespace

void kpSetAllChanged(kpPath path) {
  if (assertPathInvalid(path)) return;
  markAll(path, DirStale);
}

void kpChangedUnknownDir(kpPath path) {
  if (assertPathInvalid(path)) return;
  // The cause of the change is not known, so the directories are marked as unverified, where
  // kpSetAllChanged marks them as stale.
  markAll(path, DirUnverified);
}

void kpRefreshAllDirectories(kpPath path, kpDirRefreshType type) {
  if (assertPathInvalid(path)) return;
  PathMgr* mgr = path.get();
  // Listeners run during the refresh and may remove the path; the hold keeps mgr usable up to the
  // end event.
  PathHold hold(mgr);
  mgr->notifyListeners(kpEventRefreshBegin, mgr->nullDir());
  for (size_t i = 0; mgr->valid; ++i) {
    // The list and its size are fetched again in every round, because a refresh may change them. A
    // pointer or count kept from an earlier round could be out of date.
    PathInfo* list = mgr->activeList();
    if (list == nullptr || i >= list->dirs.size()) break;
    // The directories after this one are handed to the prefetch before this one is refreshed.
    prefetchRefreshes(list->dirs, i + 1);
    refreshTree(list->dirs[i], type);
  }
  mgr->notifyListeners(kpEventRefreshEnd, mgr->nullDir());
}

// Returns the earlier setting so that the caller can put it back later; an invalid path also gives
// false.
bool kpSetDirectoryReloadMessages(kpPath path, bool on) {
  if (assertPathInvalid(path)) return false;
  bool previous = path.get()->hasFlag(kReloadMessages);
  path.get()->setFlag(kReloadMessages, on);
  return previous;
}

void kpSuppressChangeNotify(kpPath path, bool on) {
  if (assertPathInvalid(path)) return;
  path.get()->setFlag(kSuppressChangeNotify, on);
}
