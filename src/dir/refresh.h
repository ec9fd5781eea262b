// Time stamps, refresh and freezing of directory items.
#ifndef BXKPATH_DIR_REFRESH_H
#define BXKPATH_DIR_REFRESH_H

#include <stdint.h>

#include "bxkpath.h"

class PathAllDirItemInfo;
class PathDirItemInfo;
struct DirReader;

struct RefreshRequest {
  uint32_t type;        // a kpDirRefreshType value
  uint8_t freezeAfter;  // refreshed and newly found directories end frozen
  uint8_t recurse;      // also package, class and private directories
};

void recordStamp(PathAllDirItemInfo* dir);
void stopTracking(PathAllDirItemInfo* dir);
void takeBaseline(PathAllDirItemInfo* dir);
bool noteChange(PathAllDirItemInfo* dir, long stamp);
bool noteNoChange(PathAllDirItemInfo* dir);
bool checkStamp(PathAllDirItemInfo* dir);
bool hasChanged(PathAllDirItemInfo* dir);
void reload(PathAllDirItemInfo* dir, const RefreshRequest& request);
bool refreshDir(PathAllDirItemInfo* dir, RefreshRequest& request);
void refreshTree(PathAllDirItemInfo* dir, kpDirRefreshType type);
void setChangedState(PathAllDirItemInfo* dir, int32_t state);
void setTreeChangedState(PathAllDirItemInfo* dir, int32_t state);
void reloadRelativeDir(PathDirItemInfo* dir);
// The state a directory takes after a read with this reader: frozen when
// asked, else current, or still stale when the listing failed.
int32_t settledState(bool frozen, const DirReader& reader);
// preFrozen of the directory's path directory.
bool pathDirPreFrozen(const PathAllDirItemInfo* dir);

#endif
