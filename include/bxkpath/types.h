// Handles, enumerations and callback types shared by the whole interface.
#ifndef BXKPATH_TYPES_H
#define BXKPATH_TYPES_H

#include <stddef.h>

#if defined(BXKPATH_BUILDING)
#define BXKPATH_API __attribute__((visibility("default")))
#else
#define BXKPATH_API
#endif

class PathMgr;
class PathAllDirItemInfo;
class kpSearch;
class kpPath;
class kpDir;

// Every enumeration has int as its underlying type: hosts may pass values
// other than the named ones where an "any other value" rule applies.

// Accessibility of a directory, as the host's dirAccessibility callback
// reports it. Any value other than these three is an access failure.
enum kpDirAccessibility : int {
  kpDirAccessible = 1,
  kpDirPermissionDenied = 3,
  kpDirNonexistent = 4
};

enum kpEventType : int {
  kpEventDirReloaded = 0,
  kpEventReplaceBegin = 1,
  kpEventCWDChanging = 2,
  kpEventRefreshBegin = 3,
  kpEventDirRemoved = 4,
  kpEventDirAdded = 5,
  kpEventReplaceEnd = 6,
  kpEventCWDChanged = 7,
  kpEventRefreshEnd = 8,
  kpEventPathRemoved = 9
};

enum kpDirAddLocn : int { kpAddAtBeginning = 0, kpAddAtEnd = 1 };

enum kpCaseSensitivity : int {
  kpCaseSensitive = 0,
  kpCaseInsensitive = 1,
  kpCaseSensitiveStrict = 2,
  kpCasePathSetting = 3
};

enum kpDirType : int {
  kpDirNone = 0,
  kpDirCurrent = 1,
  kpDirPath = 2,
  kpDirPackage = 3,
  kpDirClass = 4,
  kpDirPrivate = 5
};

enum kpDirRefreshType : int {
  kpRefreshDefault = 0,
  kpRefreshIfChanged = 1,
  kpRefreshForce = 2,
  kpRefreshForceFrozen = 3
};

enum kpTimeStampUpdate : int { kpUpdateTimeStamp = 0, kpKeepTimeStamp = 1 };

enum kpReadCheck : int { kpCheckReadable = 0, kpNoReadCheck = 1 };

// Accepted by a few settings and never examined.
enum kpRefreshPolicy : int {};
enum kpWarnInvalidCNH : int {};

// Host I/O callbacks. Listings and attribute arrays returned by
// kpReadDirectoryFcn must come from malloc: the library frees them.
typedef char* (*kpReadDirectoryFcn)(kpPath path, const char* dirName,
                                    unsigned short** entryAttributes);
typedef kpDirAccessibility (*kpDirAccessibilityFcn)(kpPath path, const char* dirName);
typedef bool (*kpIsReadableFcn)(const char* fileName);
typedef bool (*kpIsDirectoryFcn)(kpPath path, const char* name);
typedef long (*kpModificationTimeFcn)(kpPath path, const char* name);
typedef int (*kpChangeDirectoryFcn)(const char* dirName);

typedef void (*kpMessageFcn)(const char* text);
typedef void (*kpListenerFcn)(kpEventType event, kpDir dir);
typedef bool (*kpIsClassFcn)(const char* fullName);

// Counted handle on a path. The null path holds no object.
class BXKPATH_API kpPath {
 public:
  kpPath() : mgr_(0) {}
  kpPath(PathMgr* mgr);
  kpPath(const kpPath& other);
  ~kpPath();
  kpPath& copy(const kpPath& other);
  kpPath& operator=(PathMgr* mgr);
  kpPath& operator=(const kpPath& other) { return copy(other); }
  bool operator==(const PathMgr* mgr) const { return mgr_ == mgr; }
  bool operator!=(const PathMgr* mgr) const { return mgr_ != mgr; }
  operator const PathMgr*() const { return mgr_; }
  PathMgr* get() const { return mgr_; }

 private:
  void release();
  PathMgr* mgr_;
};

// Counted handle on a directory item; an empty handle holds none.
class BXKPATH_API kpDir {
 public:
  kpDir() : item_(0) {}
  kpDir(PathAllDirItemInfo* item);
  kpDir(const kpDir& other);
  ~kpDir();
  kpDir& copy(const kpDir& other);
  kpDir& operator=(PathAllDirItemInfo* item);
  kpDir& operator=(const kpDir& other) { return copy(other); }
  PathAllDirItemInfo* get() const { return item_; }

 private:
  void release();
  PathAllDirItemInfo* item_;
};

struct kpEnvironmentFcns {
  kpMessageFcn errorFcn;
  kpMessageFcn warningFcn;
  kpMessageFcn infoFcn;
};

// A listener registration. Destroying it does not cancel it.
struct kpRegisteredInterest {
  kpPath path;
  int index;
};

struct kpTimeStamp_tag {
  long stamp;                  // -1: no stamp
  unsigned int dirCheckCount;  // 0: none
};

namespace KPathConstants {
extern BXKPATH_API const unsigned short U16_OOPSENTINEL;
}

extern "C" {
extern BXKPATH_API const char* const libbxkpath_version;
extern BXKPATH_API const char* const libbxkpath_build_date;
}

#endif
