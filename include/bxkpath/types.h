/// \file
/// Handles, enumerations, callback types and records shared by the whole
/// interface.
///
/// Everything here is plain data or a counted handle. Every call of the
/// library runs on the caller's thread; the library creates no threads and
/// takes no locks. No exception leaves any call.
#ifndef BXKPATH_TYPES_H
#define BXKPATH_TYPES_H

#include <stddef.h>

/// Marks the library's exported symbols. Expands to nothing for hosts; the
/// library is built with hidden visibility and exports only what carries it.
#if defined(BXKPATH_BUILDING)
#define BXKPATH_API __attribute__((visibility("default")))
#else
#define BXKPATH_API
#endif

class PathMgr;
class PathAllDirItemInfo;
/// An open search. Created by one of the `kpCreate...Search` calls, stepped
/// with the `kpFindNext...` calls and destroyed with kpDestroySearch(); the
/// host never looks inside.
class kpSearch;
class kpPath;
class kpDir;

/// Bytes a buffer must hold for any full name the library writes: directory
/// names from kpGetDirName() and file names from the find calls.
#define KP_FULL_NAME_BUFFER_SIZE 1281

// Every enumeration has int as its underlying type: hosts may pass values
// other than the named ones where an "any other value" rule applies.

/// Accessibility of a directory, as the host's kpDirAccessibilityFcn reports
/// it. Any value other than these three is an access failure.
enum kpDirAccessibility : int {
  kpDirAccessible = 1,        ///< The directory may be used.
  kpDirPermissionDenied = 3,  ///< Refused: permission denied.
  kpDirNonexistent = 4        ///< Refused: the name does not exist or is not a directory.
};

/// What a listener (kpListenerFcn) is told. Listeners are called synchronously,
/// in registration-slot order, inside the call that causes the event, and only
/// while the path is valid: kpEventPathRemoved is the last event a path sends.
/// The kpDir argument is a handle made for the call; it holds the directory
/// until the listener returns.
enum kpEventType : int {
  /// A directory was read again by a refresh (also a relative path
  /// directory re-read after the current directory changed). `dir`: that
  /// directory.
  kpEventDirReloaded = 0,
  /// kpReplacePath() begins, before anything changes. `dir`: the null directory.
  kpEventReplaceBegin = 1,
  /// The current directory is about to change; every check has passed.
  /// `dir`: the null directory.
  kpEventCWDChanging = 2,
  /// A refresh begins. `dir`: the directory of kpRefreshDirectory(), or the
  /// null directory for kpRefreshAllDirectories().
  kpEventRefreshBegin = 3,
  /// A directory leaves the path: a path directory taken off the list, the
  /// replaced current directory, and each class, package and `private`
  /// directory that disappears or goes with its parent (one call each).
  /// `dir`: the leaving directory, still readable during the call.
  kpEventDirRemoved = 4,
  /// A directory joined the path: a path directory added, a new current
  /// directory, and each class, package and `private` directory found while
  /// reading. `dir`: the new directory, already read.
  kpEventDirAdded = 5,
  /// kpReplacePath() ends. `dir`: the null directory.
  kpEventReplaceEnd = 6,
  /// The current directory has changed. `dir`: the null directory.
  kpEventCWDChanged = 7,
  /// A refresh ends. `dir`: as for kpEventRefreshBegin.
  kpEventRefreshEnd = 8,
  /// The path is being removed (kpRemovePath(), kpTerminate() or the release
  /// of its last handle). `dir`: the null directory. No later event follows.
  kpEventPathRemoved = 9
};

/// Where kpAddDir(), kpAddDirsString() and kpAddDirsArray() put directories.
enum kpDirAddLocn : int {
  kpAddAtBeginning = 0,  ///< At position 1, right after the current-directory slot.
  kpAddAtEnd = 1         ///< After the last position (so does any value other than 0).
};

/// How names compare. A path turns it into its case setting at creation
/// (0 and 2: exact; anything else, 3 included: ignoring case); a search turns
/// it into its own flag at creation (0 and 2: exact; 3: the path's setting;
/// anything else: ignoring case). Ignoring case folds ASCII letters only.
enum kpCaseSensitivity : int {
  kpCaseSensitive = 0,        ///< Names compare byte for byte.
  kpCaseInsensitive = 1,      ///< Names compare ignoring ASCII letter case.
  kpCaseSensitiveStrict = 2,  ///< Names compare byte for byte.
  kpCasePathSetting = 3       ///< Searches: the path's own setting. Paths: ignoring case.
};

/// The kind of directory a kpDir holds, as kpGetDirType() reports it.
enum kpDirType : int {
  kpDirNone = 0,     ///< An empty handle or the path's null directory.
  kpDirCurrent = 1,  ///< The path directory at position 0, the current directory.
  kpDirPath = 2,     ///< Any other directory of the path's list.
  kpDirPackage = 3,  ///< A package directory (its name on disk begins with `+`).
  kpDirClass = 4,    ///< A class directory (its name on disk begins with `@`).
  kpDirPrivate = 5   ///< A `private` directory.
};

/// What a refresh (kpRefreshDirectory(), kpRefreshAllDirectories()) reads
/// again. A directory marked changed (kpSetDirChanged(), kpSetAllChanged()) is
/// read again by every refresh, whatever the type; any value other than these
/// four reads nothing else.
enum kpDirRefreshType : int {
  kpRefreshDefault = 0,    ///< As kpRefreshIfChanged.
  kpRefreshIfChanged = 1,  ///< Unfrozen directories whose time stamp moved.
  kpRefreshForce = 2,      ///< Every unfrozen directory.
  /// Every directory, frozen or not; a frozen directory stays frozen.
  kpRefreshForceFrozen = 3
};

/// Whether kpHasFileChanged() stores the new stamp in the caller's record.
enum kpTimeStampUpdate : int {
  kpUpdateTimeStamp = 0,  ///< Store the new stamp when it differs.
  kpKeepTimeStamp = 1     ///< Leave the record alone (so does any value other than 0).
};

/// Whether a search asks the path's kpIsReadableFcn about each candidate.
enum kpReadCheck : int {
  /// Every candidate must pass the readable callback, except in a frozen
  /// directory, whose files are taken as they are.
  kpCheckReadable = 0,
  kpNoReadCheck = 1  ///< No readable callback (so does any value other than 0).
};

/// Accepted by kpNonNotifiedRemoteCWDRefreshPolicy() and kpNonNotifiedRemotePathRefreshPolicy();
/// never examined.
enum kpRefreshPolicy : int {};
/// Accepted by kpSetNotificationHandleWarnings(); never examined.
enum kpWarnInvalidCNH : int {};

// Host I/O callbacks. The kpPath argument is a handle made for the call on
// the path asking; it is the null path when that path is already removed.
/// Lists the directory `dirName` (a full, normalised name).
///
/// Returns a buffer of entry names, each NUL-terminated, closed by an empty
/// name (a second NUL). May store through `entryAttributes` an array with one
/// attribute word per name, in the same order: 0x8000 a file, 0x4000 a
/// directory, and for files 0x0001 a class definition, 0x0002 not one. Names
/// beginning with `.` are never filed but still count for the array's index.
/// Nor are entries the library could not name: a directory whose full name
/// would pass 1024 bytes, a file whose full name would pass 1280 bytes or
/// whose name before its extension passes 256.
/// Both blocks must come from `malloc`: the library frees them with `free`
/// once it has read them. A listing without names is an empty directory.
/// Null says the listing failed: the directory is taken as empty for now and
/// is read again by the next refresh of any type (unless it is frozen).
typedef char* (*kpReadDirectoryFcn)(kpPath path, const char* dirName,
                                    unsigned short** entryAttributes);
/// Whether `dirName` may be used as a directory of the path, or as its current
/// directory. Any value other than the three named ones is an access failure.
typedef kpDirAccessibility (*kpDirAccessibilityFcn)(kpPath path, const char* dirName);
/// Whether a file a search found may be returned (full name). Not asked with
/// kpNoReadCheck, nor for files in frozen directories.
typedef bool (*kpIsReadableFcn)(const char* fileName);
/// Whether the full name `name` is an existing directory. Asked for entries
/// whose name marks a class, package or `private` directory, for file entries
/// the listing did not confirm, and by kpCheckIsDir() and
/// kpDeleteNonExistentDirectories().
typedef bool (*kpIsDirectoryFcn)(kpPath path, const char* name);
/// The last-modification time of a directory or file, in seconds on the clock
/// of `time()`; 0 when the host has none. Never asked for frozen directories.
typedef long (*kpModificationTimeFcn)(kpPath path, const char* name);
/// Makes `dirName` the process's working directory: 0 on success, anything
/// else on failure (the contract of `chdir`, which the built-in default calls).
/// Only the path that owns the process's working directory asks it to change;
/// every path asks it to restore the saved directory after a failed change.
typedef int (*kpChangeDirectoryFcn)(const char* dirName);

/// Receives one error, warning or information text, NUL-terminated, without a
/// trailing newline. The text lives only for the call.
typedef void (*kpMessageFcn)(const char* text);
/// A listener registered with kpRegisterPathInterest(); see kpEventType. It
/// may register or cancel listeners; the library reads the slots afresh after
/// each call.
typedef void (*kpListenerFcn)(kpEventType event, kpDir dir);
/// A message function that also receives the host's pointer given to
/// kpSetMessageFcnsWithData(), passed on untouched.
typedef void (*kpMessageDataFcn)(const char* text, void* userData);
/// A listener registered with kpRegisterPathInterestWithData(): as
/// kpListenerFcn, and also receives the host's pointer given at registration,
/// passed on untouched.
typedef void (*kpListenerDataFcn)(kpEventType event, kpDir dir, void* userData);
/// The host's class-definition test, installed with kpSetIsClassFcn(): true
/// when the file of that full name defines a class.
typedef bool (*kpIsClassFcn)(const char* fullName);

/// Counted handle on a path. The null path holds no object.
///
/// A path lives while a handle (or a listener registration, which holds one)
/// refers to it: releasing the last handle of a path removes it, listeners
/// included, even while it is still registered by name. A removed path
/// (kpRemovePath(), kpTerminate()) stays allocated, invalid, until its last
/// handle goes; calls then give their neutral results. Copying a handle is
/// one increment; a kpPath passed by value is the callee's own copy.
class BXKPATH_API kpPath {
 public:
  /// The null path.
  kpPath() : mgr_(0) {}
  /// A handle on `mgr`, counting it; the null path when `mgr` is null or
  /// already removed.
  kpPath(PathMgr* mgr);
  /// Another handle on the same path.
  kpPath(const kpPath& other);
  /// Releases the handle; the last one deletes the path.
  ~kpPath();
  /// Releases this handle and takes `other`'s path (no validity test).
  /// Copying a handle onto itself changes nothing.
  kpPath& copy(const kpPath& other);
  /// Releases this handle and takes `mgr` (no validity test).
  kpPath& operator=(PathMgr* mgr);
  /// As copy().
  kpPath& operator=(const kpPath& other) { return copy(other); }
  /// Whether the handle holds `mgr` (pointer identity; 0 tests for the null path).
  bool operator==(const PathMgr* mgr) const { return mgr_ == mgr; }
  /// Whether the handle does not hold `mgr`.
  bool operator!=(const PathMgr* mgr) const { return mgr_ != mgr; }
  /// The path object, null for the null path.
  operator const PathMgr*() const { return mgr_; }
  /// The path object, null for the null path. Not counted.
  PathMgr* get() const { return mgr_; }

 private:
  void release();
  PathMgr* mgr_;
};

/// Counted handle on a directory item; an empty handle holds none.
///
/// Calls that find nothing return a handle on the path's null directory
/// (kpGetDirType() gives kpDirNone), not an empty handle; an empty handle
/// comes from a call given a null or removed path. A directory taken off the
/// path (removed, vanished from a listing, or gone with its path) stays
/// readable through its handles until the last one is released; from then on
/// kpIsDirHandleValid() is false for them.
class BXKPATH_API kpDir {
 public:
  /// An empty handle.
  kpDir() : item_(0) {}
  /// A handle on `item`, counting it (nothing for null).
  kpDir(PathAllDirItemInfo* item);
  /// Another handle on the same directory.
  kpDir(const kpDir& other);
  /// Releases the handle; the last one destroys a directory already taken
  /// off its path.
  ~kpDir();
  /// Releases this handle and takes `other`'s directory.
  kpDir& copy(const kpDir& other);
  /// Releases this handle and takes `item`.
  kpDir& operator=(PathAllDirItemInfo* item);
  /// As copy().
  kpDir& operator=(const kpDir& other) { return copy(other); }
  /// The directory item, null for an empty handle. Not counted.
  PathAllDirItemInfo* get() const { return item_; }

 private:
  void release();
  PathAllDirItemInfo* item_;
};

/// The three message functions, as kpGetEnvironmentFcns() saves them.
struct kpEnvironmentFcns {
  kpMessageFcn errorFcn;    ///< Errors; null drops them.
  kpMessageFcn warningFcn;  ///< Warnings; null drops them.
  kpMessageFcn infoFcn;     ///< Information; null drops it.
};

/// The three message functions that take the host's pointer, with that
/// pointer, as kpSetMessageFcnsWithData() installs them and
/// kpGetMessageFcnsWithData() reports them.
struct kpMessageFcnsWithData {
  kpMessageDataFcn errorFcn;    ///< Errors; null drops them.
  kpMessageDataFcn warningFcn;  ///< Warnings; null drops them.
  kpMessageDataFcn infoFcn;     ///< Information; null drops it.
  void* userData;               ///< Passed to each of the three.
};

/// A listener registration, made by kpRegisterPathInterest(). It holds a
/// handle on the path, so the path stays allocated while the record lives.
/// Destroying it does not cancel the registration; kpCancelPathInterest() does.
struct kpRegisteredInterest {
  kpPath path;  ///< The path registered on; the null path for a failed registration.
  int index;    ///< The listener slot; meaningless when `path` is null.
};

/// A file time stamp the host keeps (kpCreateTimeStamp(), kpHasFileChanged(),
/// kpGetTimeStampFromDir()). Plain data: the host may also keep one by value.
struct kpTimeStamp_tag {
  long stamp;  ///< The modification time; -1: no stamp.
  /// The change-check count of the directory the stamp was taken through;
  /// 0: none.
  unsigned int dirCheckCount;
};

/// Exported constants.
namespace KPathConstants {
/// An attribute bit (64) a host may use in its listings; the library gives
/// it no meaning.
extern BXKPATH_API const unsigned short U16_OOPSENTINEL;
}  // namespace KPathConstants

extern "C" {
/// The library's version: four dot-separated numbers.
extern BXKPATH_API const char* const libbxkpath_version;
/// The build date: month name, day, year.
extern BXKPATH_API const char* const libbxkpath_build_date;
}

#endif
