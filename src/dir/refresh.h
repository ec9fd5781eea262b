// Time stamps, refresh and freezing of directory items.
#ifndef BXKPATH_DIR_REFRESH_H
#define BXKPATH_DIR_REFRESH_H

#include <stdint.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "host/host_vec.h"

class PathAllDirItemInfo;
class PathDirItemInfo;
struct DirReader;

// What one refresh call asks for; it travels down the directories the
// call refreshes.
struct RefreshRequest {
  uint32_t type;        // a kpDirRefreshType value
  uint8_t freezeAfter;  // refreshed and newly found directories end frozen
  uint8_t recurse;      // also package, class and private directories
};

// Records the directory's time stamp from the host; a stamp of this or the
// previous second is recorded as older, so that a change made in the same
// second as the read is seen by the next check.
void recordStamp(PathAllDirItemInfo* dir);
// Stops following the directory's time stamp (checks count once).
void stopTracking(PathAllDirItemInfo* dir);
// Starts following the time stamp afresh from the stamp it has now.
void takeBaseline(PathAllDirItemInfo* dir);
// Notes that the stamp changed to stamp (0: not known): the directory is
// due for a re-read. Always true.
bool noteChange(PathAllDirItemInfo* dir, long stamp);
// Notes an unchanged stamp: an unverified directory becomes current, a
// stale one stays due for a re-read (true then). False otherwise.
bool noteNoChange(PathAllDirItemInfo* dir);
// Asks the host for the stamp and compares it with the recorded one; true
// when the directory changed (or may have, within the last second).
// Frozen directories are never asked about.
bool checkStamp(PathAllDirItemInfo* dir);
// Whether the directory must be read again: never for a frozen one, always
// for one never read or stale, else as its stamp says.
bool hasChanged(PathAllDirItemInfo* dir);
// Reads the directory again: marks its children, files the new listing,
// sweeps what was not seen, tells the listeners, and settles its state.
void reload(PathAllDirItemInfo* dir, const RefreshRequest& request);
// Refreshes one directory as request asks and, with request.recurse, its
// package, class and private directories; true when any was read again.
bool refreshDir(PathAllDirItemInfo* dir, RefreshRequest& request);
// Refreshes a directory and what it holds, then sorts the entries it filed
// into their same-name lists.
void refreshTree(PathAllDirItemInfo* dir, kpDirRefreshType type);
// Gives a current or unverified directory state (a later refresh then
// checks or re-reads it); other states stay.
void setChangedState(PathAllDirItemInfo* dir, RefreshState state);
// The same for the directory, its package and class directories (all the
// way down) and its private directory.
void setTreeChangedState(PathAllDirItemInfo* dir, RefreshState state);
// A relative path directory after the process's directory changed: its
// stamp is taken anew and its tree re-read.
void reloadRelativeDir(PathDirItemInfo* dir);
// The state a directory takes after a read with this reader: frozen when
// asked, else current, or still stale when the listing failed.
RefreshState settledState(bool frozen, const DirReader& reader);
// preFrozen of the directory's path directory.
bool pathDirPreFrozen(const PathAllDirItemInfo* dir);
// Sorts the entries the directory's path directory filed since the last
// sort into their same-name lists; one that filed nothing is passed by.
void resortFiledItems(PathAllDirItemInfo* dir);
// Called before the path directory dirs[next - 1] of a list is refreshed:
// asks the memory system for what refreshing the directories a few places
// further will read, so that it arrives while the host answers for the
// directories before them instead of after.
void prefetchRefreshes(const HostVec<PathDirItemInfo*>& dirs, size_t next);

#endif
