// Paths, their directory lists, the current directory, listeners, change
// reports and bulk refresh.
#ifndef BXKPATH_PATH_H
#define BXKPATH_PATH_H

#include "bxkpath/types.h"

// Callbacks and messages.
BXKPATH_API bool kpSetDefaultIOFcns(kpReadDirectoryFcn readDirectory,
                                    kpDirAccessibilityFcn dirAccessibility,
                                    kpIsReadableFcn isReadable, kpIsDirectoryFcn isDirectory,
                                    kpModificationTimeFcn modificationTime);
BXKPATH_API bool kpSetDefaultIOFcnsNew(kpReadDirectoryFcn readDirectory,
                                       kpDirAccessibilityFcn dirAccessibility,
                                       kpIsReadableFcn isReadable, kpIsDirectoryFcn isDirectory,
                                       kpModificationTimeFcn modificationTime,
                                       kpChangeDirectoryFcn changeDirectory);
BXKPATH_API bool kpSetIOFcns(kpPath path, kpReadDirectoryFcn readDirectory,
                             kpDirAccessibilityFcn dirAccessibility, kpIsReadableFcn isReadable,
                             kpIsDirectoryFcn isDirectory, kpModificationTimeFcn modificationTime);
BXKPATH_API bool kpSetIOFcnsNew(kpPath path, kpReadDirectoryFcn readDirectory,
                                kpDirAccessibilityFcn dirAccessibility, kpIsReadableFcn isReadable,
                                kpIsDirectoryFcn isDirectory,
                                kpModificationTimeFcn modificationTime,
                                kpChangeDirectoryFcn changeDirectory);
BXKPATH_API void kpUpdatePathArrayDefaultIOFcns();
BXKPATH_API void kpSetMessageFcns(kpMessageFcn errorFcn, kpMessageFcn warningFcn,
                                  kpMessageFcn infoFcn);
BXKPATH_API kpEnvironmentFcns* kpGetEnvironmentFcns();
BXKPATH_API void kpReturnEnvironmentFcns(kpEnvironmentFcns* fcns);
BXKPATH_API void kpDiagnostics(int level);

// Paths.
BXKPATH_API kpPath kpCreatePathWithPreFrozen(int unused, const char* name,
                                             const char* preFrozenPrefix,
                                             kpCaseSensitivity caseSensitivity,
                                             bool suppressChangeNotify);
BXKPATH_API kpPath kpCreatePath(int unused, const char* name);
BXKPATH_API kpPath kpLookupPath(const char* name);
BXKPATH_API const char* kpLookupPathname(kpPath path);
BXKPATH_API void kpRemovePath(kpPath path);
BXKPATH_API bool kpTerminate();
BXKPATH_API void kpSetCaseSensitivity(kpPath path, bool caseSensitive);
BXKPATH_API bool kpGetPathCaseSensitivity(kpPath path);
BXKPATH_API int kpNonNotifiedRemoteCWDRefreshPolicy(kpPath path, kpRefreshPolicy policy);
BXKPATH_API int kpNonNotifiedRemotePathRefreshPolicy(kpPath path, kpRefreshPolicy policy);
BXKPATH_API int kpSetNotificationHandleWarnings(kpPath path, kpWarnInvalidCNH warn);
BXKPATH_API int kpSetFreezeAllAddedDirectories(kpPath path, bool freeze);

// The directory list.
BXKPATH_API kpDir kpAddDir(kpPath path, const char* name, kpDirAddLocn locn);
BXKPATH_API kpDir kpAddDirsString(kpPath path, const char* list, kpDirAddLocn locn);
BXKPATH_API kpDir kpAddDirsArray(kpPath path, const char** names, int count, kpDirAddLocn locn);
BXKPATH_API void kpRemoveDir(kpDir dir);
BXKPATH_API bool kpReplacePath(kpPath path, const char* list);
BXKPATH_API kpDir kpGetNextPathDir(kpDir dir);
BXKPATH_API int kpGetNumPathDirs(kpPath path);
BXKPATH_API kpDir kpGetNullDir(kpPath path);
BXKPATH_API kpDir kpSelectDirFirstOnPath(kpDir a, kpDir b);
BXKPATH_API kpDir kpFindDirFullName(kpPath path, const char* name);
BXKPATH_API void kpDeleteNonExistentDirectories(kpPath path);

// The current directory.
BXKPATH_API const char* kpSetCWDName(kpPath path, const char* name);
BXKPATH_API kpDir kpGetCWD(kpPath path);
BXKPATH_API char* kpGetCWDName(kpPath path, char* buffer, unsigned int size);
BXKPATH_API void kpHideCWD(kpPath path, bool hide);
BXKPATH_API bool kpIsCWDOnPath(kpPath path);
BXKPATH_API bool kpIsPathDirAlsoCWD(const kpDir& dir);
BXKPATH_API bool kpCheckIsDir(kpPath path, const char* name);

// Listeners, change reports and bulk refresh.
BXKPATH_API kpRegisteredInterest kpRegisterPathInterest(kpPath path, kpListenerFcn listener);
BXKPATH_API void kpCancelPathInterest(kpRegisteredInterest interest);
BXKPATH_API kpDir kpSetDirChanged(kpPath path, const char* name);
BXKPATH_API kpDir kpSetFullnameChanged(kpPath path, const char* fullName);
BXKPATH_API kpDir kpSetDirRemoved(kpPath path, const char* name);
BXKPATH_API void kpSetAllChanged(kpPath path);
BXKPATH_API void kpChangedUnknownDir(kpPath path);
BXKPATH_API void kpRefreshAllDirectories(kpPath path, kpDirRefreshType type);
BXKPATH_API bool kpSetDirectoryReloadMessages(kpPath path, bool on);
BXKPATH_API void kpSuppressChangeNotify(kpPath path, bool on);

#endif
