// Path objects: construction, callbacks, listeners and removal.
#include "path/path_mgr.h"

#include <string.h>

#include "dir/items.h"
#include "dir/name_info.h"
#include "host/host.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/registry.h"

void* PathMgr::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void PathMgr::operator delete(void* block) { hostFree(block); }

PathMgr::PathMgr(const char* pathName, const char* prefix, kpCaseSensitivity caseSensitivity,
                 bool suppressChangeNotify) {
  // The extra count protects the object while construction makes and drops
  // handles of its own (to call the host's callbacks).
  refCount = 1;
  valid = true;
  dying = false;
  nameTable.init(109);
  ioFcns = defaultIoFcns();
  flags = 0;
  if (pathRegistry().count() == 0) flags |= kOwnsProcessCwd;
  if (suppressChangeNotify) flags |= kSuppressChangeNotify;
  caseSensitive = caseSensitivity == kpCaseSensitive || caseSensitivity == kpCaseSensitiveStrict;
  name = hostStrdup(pathName);
  preFrozenPrefix = hostStrdup(prefix);

  // Allocation failures here are not reported; whatever was made is
  // released again, so a path short of memory simply has less.
  NullDirItemInfo* nullItem = new NullDirItemInfo(this);
  if (nullItem != nullptr && !dirItems.push_back(nullItem)) nullItem->dispose();

  pathRegistry().insert(name, this);

  PathInfo* list = new DynamicPathInfo(this, "DefaultGlobalPath");
  if (list != nullptr && !pathInfos.push_back(list)) {
    delete list;
    list = nullptr;
  }
  cwdListIndex = activeListIndex = 0;
  // The process's working directory becomes position 0; a failure leaves
  // the list empty and its text is dropped.
  if (list != nullptr) list->setCurrentDir(nullptr);
  refCount = 0;
}

PathMgr::~PathMgr() = default;

void PathMgr::deleteSelf() {
  if (valid) teardown();
  nameTable.destroy();
  while (!pathInfos.empty()) {
    PathInfo* list = pathInfos.back();
    pathInfos.pop_back();
    delete list;
  }
  pathInfos.reset();
  dirItems.reset();
  listeners.reset();
  if (liveItems() == 0) {
    delete this;
  } else {
    freeWithLastItem();
  }
}

void PathMgr::teardown() {
  // A listener of event 9 may ask for the removal again.
  if (tearingDown_) return;
  tearingDown_ = true;
  PathHold hold(this);
  NullDirItemInfo* nullItem = nullDir();
  notifyListeners(kpEventPathRemoved, nullItem);
  valid = false;
  pathRegistry().erase(name);
  hostFree(name);
  name = nullptr;
  hostFree(preFrozenPrefix);
  preFrozenPrefix = nullptr;
  // The lists drop their directories now; the list objects themselves stay
  // until the path object goes, since a caller up the stack (a listener
  // removed the path) may still be running on one of them.
  for (size_t i = pathInfos.size(); i-- > 0;) pathInfos[i]->clear();
  if (nullItem != nullptr) {
    dirItems.eraseValue(nullItem);
    nullItem->dispose();
  }
  nameTable.forEach([](void* value) {
    PathNameInfo* record = static_cast<PathNameInfo*>(value);
    record->inTable = false;
    if (record->holdCount == 0) PathNameInfo::destroy(record);
  });
  nameTable.destroy();
  nameTable.init(1);
}

PathInfo* PathMgr::cwdList() const {
  return cwdListIndex < pathInfos.size() ? pathInfos[cwdListIndex] : nullptr;
}

PathInfo* PathMgr::activeList() const {
  return activeListIndex < pathInfos.size() ? pathInfos[activeListIndex] : nullptr;
}

PathDirItemInfo* PathMgr::addDir(const char* dirName, bool atBeginning) {
  PathInfo* list = cwdList();
  if (list == nullptr) return nullptr;
  return list->addDir(dirName, atBeginning, hasFlag(kFreezeAddedDirs));
}

void PathMgr::notifyListeners(kpEventType event, PathAllDirItemInfo* dir) {
  if (!valid) return;
  PathHold hold(this);
  size_t slots = listeners.size();
  uint64_t startSerial = nextListenerSerial;
  for (size_t i = 0; i < slots && valid; ++i) {
    if (i >= listeners.size()) break;
    // Read afresh: a slot cancelled meanwhile is skipped, and one filled
    // again during this notification waits for the next.
    ListenerSlot slot = listeners[i];
    if (slot.isFree() || slot.serial >= startSerial) continue;
    if (slot.listener != nullptr) {
      slot.listener(event, kpDir(dir));
    } else {
      slot.dataListener(event, kpDir(dir), slot.userData);
    }
  }
}

char* PathMgr::callReadDirectory(const char* dirName, unsigned short** attributes) {
  if (ioFcns.readDirectory == nullptr) return nullptr;
  return ioFcns.readDirectory(kpPath(this), dirName, attributes);
}

kpDirAccessibility PathMgr::callDirAccessibility(const char* dirName) {
  if (ioFcns.dirAccessibility == nullptr) return kpDirNonexistent;
  return ioFcns.dirAccessibility(kpPath(this), dirName);
}

bool PathMgr::callIsReadable(const char* fileName) {
  return ioFcns.isReadable == nullptr || ioFcns.isReadable(fileName);
}

bool PathMgr::callIsDirectory(const char* dirName) {
  return ioFcns.isDirectory != nullptr && ioFcns.isDirectory(kpPath(this), dirName);
}

long PathMgr::callModificationTime(const char* fileName) {
  if (ioFcns.modificationTime == nullptr) return 0;
  return ioFcns.modificationTime(kpPath(this), fileName);
}

int PathMgr::callChangeDirectory(const char* dirName) {
  if (ioFcns.changeDirectory == nullptr) return -1;
  return ioFcns.changeDirectory(dirName);
}

bool pathIsUsable(const PathMgr* mgr) { return mgr != nullptr && mgr->valid; }

bool assertPathInvalid(const kpPath& path) {
  if (pathIsUsable(path.get())) return false;
  diagPrintf("asserted here\n");
  return true;
}
