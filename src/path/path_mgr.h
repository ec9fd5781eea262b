// A search path: its callbacks, name table, directory list, listeners and
// settings. Hosts hold it through counted kpPath handles.
#ifndef BXKPATH_PATH_PATH_MGR_H
#define BXKPATH_PATH_PATH_MGR_H

#include <stddef.h>
#include <stdint.h>

#include "bxkpath.h"
#include "dir/path_view.h"
#include "host/host_vec.h"

class PathInfo;
class PathItemInfo;
class PathDirItemInfo;
class NullDirItemInfo;

struct IoFcns {
  kpReadDirectoryFcn readDirectory;
  kpDirAccessibilityFcn dirAccessibility;
  kpIsReadableFcn isReadable;
  kpIsDirectoryFcn isDirectory;
  kpModificationTimeFcn modificationTime;
  kpChangeDirectoryFcn changeDirectory;
};

// One listener slot: a plain listener or one with the host's pointer (at
// most one of the two set; both null is a free slot), and when it was last
// filled (a registration serial): a notification calls only listeners
// registered before it began.
struct ListenerSlot {
  kpListenerFcn listener;
  kpListenerDataFcn dataListener;
  void* userData;
  uint64_t serial;
  bool isFree() const { return listener == nullptr && dataListener == nullptr; }
};

class PathMgr : public PathView {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  PathMgr(const char* name, const char* preFrozenPrefix, kpCaseSensitivity caseSensitivity,
          bool suppressChangeNotify);
  ~PathMgr() override;
  // Called when the last handle goes.
  void deleteSelf();
  // Adds a normalised directory name to the list at cwdListIndex.
  PathDirItemInfo* addDir(const char* name, bool atBeginning);

  // Removal: event 9, unregistering, dropping lists, items and name records.
  void teardown();

  PathInfo* cwdList() const;
  PathInfo* activeList() const;

  kpPath handle() override { return kpPath(this); }
  void notifyListeners(kpEventType event, PathAllDirItemInfo* dir) override;

  // The host callbacks, each given a fresh handle on this path.
  char* callReadDirectory(const char* dirName, unsigned short** attributes) override;
  kpDirAccessibility callDirAccessibility(const char* dirName);
  bool callIsReadable(const char* fileName);
  bool callIsDirectory(const char* name) override;
  long callModificationTime(const char* name) override;
  int callChangeDirectory(const char* dirName);

  uint32_t refCount = 0;
  bool dying = false;
  HostVec<PathInfo*> pathInfos;  // owned
  uint32_t cwdListIndex = 0;
  uint32_t activeListIndex = 0;
  IoFcns ioFcns = {};
  char* name = nullptr;  // owned; the registry key
  HostVec<ListenerSlot> listeners;
  uint64_t nextListenerSerial = 1;

 private:
  bool tearingDown_ = false;  // teardown has begun; a nested call does nothing
};

// The path object an item (or anything else holding the directory layer's
// view) belongs to.
inline PathMgr* pathOf(PathView* view) { return static_cast<PathMgr*>(view); }

// Process-wide callback defaults.
const IoFcns& defaultIoFcns();
bool allDefaultsSet();

// Keeps a path object alive (and countable) across calls that may run
// host code: listeners can drop the host's last handle.
class PathHold {
 public:
  explicit PathHold(PathMgr* mgr) : handle_(mgr) {}
  PathMgr* get() const { return handle_.get(); }

 private:
  kpPath handle_;
};

// The assertion check: true (after printing "asserted here\n") when the
// handle is null or its path has been removed.
bool assertPathInvalid(const kpPath& path);
bool pathIsUsable(const PathMgr* mgr);
// Drops one count taken by hand; deletes the path at zero.
void releasePathRef(PathMgr* mgr);

#endif
