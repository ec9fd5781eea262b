// Directory handles, per-directory refresh and freezing, and time stamps.
#ifndef BXKPATH_DIR_H
#define BXKPATH_DIR_H

#include "bxkpath/types.h"

// Directory handles.
BXKPATH_API kpDirType kpGetDirType(const kpDir& dir);
BXKPATH_API char* kpGetDirName(const kpDir& dir, char* buffer);
BXKPATH_API int kpGetDirNameLen(const kpDir& dir);
BXKPATH_API char* kpConcatDirName(const kpDir& dir, const char* sub, char* buffer);
BXKPATH_API const char* kpGetBaseDirName(const kpDir& dir);
BXKPATH_API kpDir kpGetPathDir(const kpDir& dir);
BXKPATH_API kpPath kpGetPathOfDir(const kpDir& dir);
BXKPATH_API bool kpIsSameDir(kpDir a, kpDir b);
BXKPATH_API bool kpIsAbsoluteDir(const kpDir& dir);
BXKPATH_API kpDir kpGetParentDir(const kpDir& dir);
BXKPATH_API kpDir kpGetPrivateDir(const kpDir& dir);
BXKPATH_API bool kpIsDirHandleValid(const kpDir& dir);

// Refresh, freezing and time stamps.
BXKPATH_API void kpRefreshDirectory(kpDir dir, kpDirRefreshType type);
BXKPATH_API bool kpFreeze(kpDir dir);
BXKPATH_API bool kpUnFreeze(kpDir dir);
BXKPATH_API bool kpIsFrozen(const kpDir& dir);
BXKPATH_API bool kpSetDirChanged(kpDir dir);
BXKPATH_API kpTimeStamp_tag* kpCreateTimeStamp();
BXKPATH_API void kpDestroyTimeStamp(kpTimeStamp_tag* ts);
BXKPATH_API void kpCopyTimeStamp(kpTimeStamp_tag* to, kpTimeStamp_tag* from);
BXKPATH_API bool kpIsFileTimeStampDifferent(kpTimeStamp_tag* a, kpTimeStamp_tag* b);
BXKPATH_API bool kpHasFileChanged(kpDir dir, const char* name, kpTimeStamp_tag* ts,
                                  kpTimeStampUpdate update);
BXKPATH_API bool kpGetTimeStampFromDir(kpDir dir, const char* name, kpTimeStamp_tag* ts);
BXKPATH_API bool kpGetTimeStamp(kpPath path, const char* name, kpTimeStamp_tag* ts);

#endif
