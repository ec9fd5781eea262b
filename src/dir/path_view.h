// What the directory layer sees of the path its items belong to: whether
// the path is valid, its name table, case rules, flags and directory items,
// listener notification and the host's I/O calls. The path object
// (PathView) is the one implementation; the directory layer never needs
// more of it.
#ifndef BXKPATH_DIR_PATH_VIEW_H
#define BXKPATH_DIR_PATH_VIEW_H

#include <stddef.h>
#include <stdint.h>

#include "bxkpath.h"
#include "dir/name_table.h"
#include "host/host_vec.h"

class PathAllDirItemInfo;
class PathDirItemInfo;
class NullDirItemInfo;

// Bits of PathView::flags.
enum PathFlag : uint32_t {
  kReloadMessages = 1u << 0,
  kOwnsProcessCwd = 1u << 1,
  kFreezeAddedDirs = 1u << 2,
  kCwdHidden = 1u << 3,
  kSuppressChangeNotify = 1u << 4,
};

class PathView {
 public:
  PathView() = default;
  PathView(const PathView&) = delete;
  PathView& operator=(const PathView&) = delete;
  virtual ~PathView();

  // A counted handle on the path: holding it keeps the path object alive
  // across host code (listeners may drop the host's last handle).
  virtual kpPath handle() = 0;
  // Calls every listener with (event, a handle on dir) while the path is
  // valid.
  virtual void notifyListeners(kpEventType event, PathAllDirItemInfo* dir) = 0;
  // The host callbacks, each given a fresh handle on the path.
  virtual char* callReadDirectory(const char* dirName, unsigned short** attributes) = 0;
  virtual bool callIsDirectory(const char* name) = 0;
  virtual long callModificationTime(const char* name) = 0;

  // The path's null directory, or null when it could not be made.
  NullDirItemInfo* nullDir() const;
  bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
  void setFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  // The pre-frozen test for a new path directory of that full name.
  bool startsFrozen(const char* fullName) const;

  // Items that still point at this object; once the path object is
  // deleted, its memory is kept until the last of them is destroyed, so an
  // item outliving its path never reads freed memory.
  void itemCreated() { ++liveItems_; }
  void itemDestroyed();

  bool valid = false;
  NameTable nameTable;                 // lower-cased name -> PathNameInfo*
  HostVec<PathDirItemInfo*> dirItems;  // [0] is the null directory
  bool caseSensitive = false;
  bool reservedNameCaseSensitive = false;
  char* preFrozenPrefix = nullptr;  // owned; may be null
  uint32_t flags = 0;
  // The largest directory time stamp a change check or read has seen (the
  // refresh takes "now" as the later of this and time()).
  long latestStamp = 0;
  // The directory whose re-read is walking its listing now, or null: new
  // items take their place among same-name items from it.
  PathAllDirItemInfo* rereading = nullptr;

 protected:
  // The path object was deleted while items lived: the last item frees it.
  void freeWithLastItem();
  uint32_t liveItems() const { return liveItems_; }

 private:
  bool deleted_ = false;
  uint32_t liveItems_ = 0;
};

#endif
