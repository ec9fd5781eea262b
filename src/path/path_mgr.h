// A search path: its callbacks, name table, directory list, listeners and
// settings. Hosts hold it through counted kpPath handles.
#ifndef BXKPATH_PATH_PATH_MGR_H
#define BXKPATH_PATH_PATH_MGR_H

#include <stddef.h>
#include <stdint.h>

#include "bxkpath.h"
#include "dir/string_hash_table.h"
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

// Bits of PathMgr::flags.
enum PathFlag : uint32_t {
  kReloadMessages = 1u << 0,
  kOwnsProcessCwd = 1u << 1,
  kFreezeAddedDirs = 1u << 2,
  kCwdHidden = 1u << 3,
  kSuppressChangeNotify = 1u << 4,
};

class PathMgr {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  PathMgr(const char* name, const char* preFrozenPrefix, kpCaseSensitivity caseSensitivity,
          bool suppressChangeNotify);
  virtual ~PathMgr();
  // Called when the last handle goes.
  virtual void deleteSelf();
  // Adds a normalised directory name to the list at cwdListIndex.
  virtual PathDirItemInfo* addDir(const char* name, bool atBeginning);

  // Removal: event 9, unregistering, dropping lists, items and name records.
  void teardown();

  PathInfo* cwdList() const;
  PathInfo* activeList() const;
  NullDirItemInfo* nullDir() const;
  bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
  void setFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  // The pre-frozen test for a new path directory of that full name.
  bool startsFrozen(const char* fullName) const;

  // Calls every listener with (event, a handle on dir) while the path is valid.
  void notifyListeners(kpEventType event, PathAllDirItemInfo* dir);

  // The host callbacks, each given a fresh handle on this path.
  char* callReadDirectory(const char* dirName, unsigned short** attributes);
  kpDirAccessibility callDirAccessibility(const char* dirName);
  bool callIsReadable(const char* fileName);
  bool callIsDirectory(const char* name);
  long callModificationTime(const char* name);
  int callChangeDirectory(const char* dirName);

  // Items that still point at this object; the memory is kept until the
  // last of them is destroyed, so an item outliving its path never reads
  // freed memory.
  void itemCreated() { ++liveItems; }
  void itemDestroyed();

  uint32_t refCount = 0;
  bool valid = false;
  bool dying = false;
  StringHashTable nameTable;           // lower-cased name -> PathNameInfo*
  HostVec<PathInfo*> pathInfos;        // owned
  HostVec<PathDirItemInfo*> dirItems;  // [0] is the null directory
  uint32_t cwdListIndex = 0;
  uint32_t activeListIndex = 0;
  bool caseSensitive = false;
  bool reservedNameCaseSensitive = false;
  IoFcns ioFcns = {};
  char* name = nullptr;             // owned; the registry key
  char* preFrozenPrefix = nullptr;  // owned; may be null
  HostVec<kpListenerFcn> listeners;
  // When each slot was last filled (registration serials): a notification
  // calls only listeners registered before it began.
  HostVec<uint64_t> listenerSerials;
  uint64_t nextListenerSerial = 1;
  uint32_t flags = 0;

 private:
  bool deleted_ = false;      // deleteSelf ran; freed with the last item
  bool tearingDown_ = false;  // teardown has begun; a nested call does nothing
  uint32_t liveItems = 0;
};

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
