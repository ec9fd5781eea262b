/// \file
/// Directory handles, per-directory refresh and freezing, and time stamps.
///
/// A kpDir names one directory the library keeps: a directory of the path's
/// list, the null directory, or a class (`@Name`), package (`+name`) or
/// `private` directory inside one. Plain subdirectories are recorded by name
/// only and have no handle.
///
/// Names written into caller buffers are at most 1280 bytes: a buffer of
/// KP_FULL_NAME_BUFFER_SIZE bytes always holds them.
///
/// Unless a call says otherwise, the accessors need a handle that holds a
/// directory (the null directory is one); an empty handle gives the neutral
/// result stated.
///
/// A directory records the time stamp kpModificationTimeFcn gave when it was
/// last read. A refresh compares it with the current one and reads the
/// directory again when it moved; a directory read within the current or the
/// previous second is recorded as older, so that a change in that second is
/// not missed. Frozen directories are never asked for time stamps and are
/// read again only by kpRefreshForceFrozen. A directory whose listing failed
/// (kpReadDirectoryFcn returned null, or memory ran out) is read as empty and
/// stays marked changed, so the next refresh reads it again; a frozen one
/// stays frozen, and empty until kpRefreshForceFrozen.
#ifndef BXKPATH_DIR_H
#define BXKPATH_DIR_H

#include "bxkpath/types.h"

// Directory handles.
/// The kind of directory: kpDirNone for an empty handle and the null
/// directory, kpDirCurrent for the path directory at position 0, kpDirPath for
/// the other path directories, and kpDirPackage, kpDirClass or kpDirPrivate.
BXKPATH_API kpDirType kpGetDirType(const kpDir& dir);
/// Writes the directory's full name into `buffer` (KP_FULL_NAME_BUFFER_SIZE
/// bytes) and returns it: a path directory's name as added, a class or
/// package directory's with its `@` or `+`. The null directory and an empty
/// handle give the empty string. A null buffer gives null.
BXKPATH_API char* kpGetDirName(const kpDir& dir, char* buffer);
/// The length of kpGetDirName()'s result.
BXKPATH_API int kpGetDirNameLen(const kpDir& dir);
/// Writes the full name, one `/` and `sub` into `buffer` (as kpConcatPathSubdir()
/// joins them) and returns it; a null `sub` gives the full name alone. The
/// buffer must hold the joined name.
BXKPATH_API char* kpConcatDirName(const kpDir& dir, const char* sub, char* buffer);
/// The directory's own name, owned by the library and valid while the
/// directory lives: the last component of a path directory's name, a class
/// or package directory's name without `@` or `+`, a `private` directory's
/// name as listed. Empty for the
/// null directory and an empty handle.
BXKPATH_API const char* kpGetBaseDirName(const kpDir& dir);
/// The path directory whose tree holds the directory (a path directory and
/// the null directory give themselves). An empty handle gives an empty
/// handle.
BXKPATH_API kpDir kpGetPathDir(const kpDir& dir);
/// A new handle on the directory's path; the null path for an empty handle or
/// a removed path.
BXKPATH_API kpPath kpGetPathOfDir(const kpDir& dir);
/// Whether both handles hold the same directory item (two empty handles do).
/// Two items with one full name, such as the current directory and the same
/// directory added to the list, are different directories.
BXKPATH_API bool kpIsSameDir(kpDir a, kpDir b);
/// False when the directory lies in a path directory added under a relative
/// name, true otherwise (an empty handle included).
BXKPATH_API bool kpIsAbsoluteDir(const kpDir& dir);
/// The directory holding this one; for a path directory (and the null
/// directory) the path's null directory, or an empty handle once the path
/// is removed. An empty handle gives an empty handle.
BXKPATH_API kpDir kpGetParentDir(const kpDir& dir);
/// The directory's `private` directory, or the path's null directory when it
/// has none (an empty handle once the path is removed). An empty handle
/// gives an empty handle.
BXKPATH_API kpDir kpGetPrivateDir(const kpDir& dir);
/// Whether the directory is still on its path and the path is not removed.
/// False for an empty handle. A handle that is no longer valid still answers
/// kpGetDirName() and the other accessors until it is released.
BXKPATH_API bool kpIsDirHandleValid(const kpDir& dir);

// Refresh, freezing and time stamps.
/// Refreshes one directory (not its class, package or `private` directories):
/// reads it again when `type` says so (kpDirRefreshType) or when it was
/// marked changed. A directory read again keeps the items of entries that are
/// still there, drops the others (kpEventDirRemoved for directories among
/// them) and adds the new ones (kpEventDirAdded for new class, package and
/// `private` directories, which are read at once). Listeners get
/// kpEventRefreshBegin and kpEventRefreshEnd with the directory, also for the
/// null directory, which reads nothing, and kpEventDirReloaded when it was
/// read again. An empty handle does nothing.
BXKPATH_API void kpRefreshDirectory(kpDir dir, kpDirRefreshType type);
/// Freezes the directory with its class, package and `private` directories:
/// from now on they are never asked for time stamps, kpRefreshIfChanged and
/// kpRefreshForce pass them over, and their files skip the readable test. A
/// directory that is not up to date is refreshed first. The current directory
/// and the null directory are not frozen.
///
/// Returns whether the directory itself was frozen before (false for the
/// current and the null directory).
BXKPATH_API bool kpFreeze(kpDir dir);
/// Unfreezes the directory with its class, package and `private` directories:
/// each takes a new time stamp and must pass a check at the next refresh.
///
/// Returns whether the directory itself was frozen before; false for the null
/// directory and an empty handle.
BXKPATH_API bool kpUnFreeze(kpDir dir);
/// Whether the directory is frozen; false for the null directory and an empty
/// handle.
BXKPATH_API bool kpIsFrozen(const kpDir& dir);
/// Marks one directory to be read again at the next refresh; nothing is read
/// now. Returns true when it was marked; false for a frozen directory, one
/// already marked or never read, the null directory and an empty handle.
BXKPATH_API bool kpSetDirChanged(kpDir dir);
/// A new time-stamp record holding no stamp (-1, 0), to be freed with
/// kpDestroyTimeStamp(). Null when the allocation fails.
BXKPATH_API kpTimeStamp_tag* kpCreateTimeStamp();
/// Frees a record from kpCreateTimeStamp(); null does nothing.
BXKPATH_API void kpDestroyTimeStamp(kpTimeStamp_tag* ts);
/// Copies `from` into `to`; does nothing when either is null.
BXKPATH_API void kpCopyTimeStamp(kpTimeStamp_tag* to, kpTimeStamp_tag* from);
/// Whether the two records hold different stamps (their check counts are not
/// compared). One null record differs from a non-null one; two nulls do not.
BXKPATH_API bool kpIsFileTimeStampDifferent(kpTimeStamp_tag* a, kpTimeStamp_tag* b);
/// Whether the file `name` (a full name, passed to kpModificationTimeFcn as it
/// is) has another stamp than `ts` holds. With kpUpdateTimeStamp the new stamp
/// is stored in `ts`; with kpKeepTimeStamp the record stays, and the call keeps
/// answering true until the caller stores the stamp.
///
/// False, without asking the host, when the directory is frozen; false for an
/// empty handle or a null record.
BXKPATH_API bool kpHasFileChanged(kpDir dir, const char* name, kpTimeStamp_tag* ts,
                                  kpTimeStampUpdate update);
/// Fills `ts` with the stamp of the file `name` (a full name, passed to
/// kpModificationTimeFcn as it is) and the directory's check count; when the
/// directory is frozen (nothing is asked) or the host has no stamp (0), with
/// no stamp (-1, 0). Returns true; false, writing nothing, for the null
/// directory, an empty handle or a null record.
BXKPATH_API bool kpGetTimeStampFromDir(kpDir dir, const char* name, kpTimeStamp_tag* ts);
/// kpGetTimeStampFromDir() through the directory that holds `name` on the path
/// (found as kpFindDirFullName() finds it). False, writing nothing, when that
/// directory is not on the path, for a null name, and for a directory part of
/// KP_FULL_NAME_BUFFER_SIZE bytes or more.
BXKPATH_API bool kpGetTimeStamp(kpPath path, const char* name, kpTimeStamp_tag* ts);

#endif
