// Path-string routines and class/package name routines (unmangled names).
#ifndef BXKPATH_NAMES_H
#define BXKPATH_NAMES_H

#include "bxkpath/types.h"

extern "C" {

BXKPATH_API const char* kpGetCurrentPathname();
BXKPATH_API void kpSetCurrentPathname(const char* pathname);
BXKPATH_API void kpSetDefaultPathname(const char* pathname);
BXKPATH_API bool kpCurrentPathExists();
BXKPATH_API bool kpIsAbsolutePath(const char* name);
BXKPATH_API const char* kpTildeExpansion(char* out, const char* name);
BXKPATH_API const char* kpNormalizeDirName(const char* name, bool stripListSeparators, int reserved,
                                           int* outLen, char** outName);
BXKPATH_API void kpFreeNormalizedDirName(char* name);
BXKPATH_API char* kpSeparatePathName(char* path, char* dirOut);
BXKPATH_API char* kpGetBaseFileName(const char* name, char* out);
BXKPATH_API char* kpCombinePathName(char* out, const char* dir, const char* name);
BXKPATH_API char* kpConcatPathName(char* path, const char* name);
BXKPATH_API char* kpConcatPathSubdir(char* path, const char* subdir);
BXKPATH_API int kpFindFileExt(const char* name);
BXKPATH_API char* kpChangeFileExtension(const char* name, char* out, const char* newExt);
BXKPATH_API char* kpExtractSubdir(char* out, const char* dirName);
BXKPATH_API int kpCombineDirectory(char* out, const char* dir, const char* name);
BXKPATH_API bool kpIsWinPathRemote(const char* name);
BXKPATH_API char* kpFullPath(char* out, const char* name, size_t len);

BXKPATH_API bool kpIsPrivateDirName(const char* name);
BXKPATH_API bool kpIsPathNameSep(const char* start, const char* p);
BXKPATH_API const char* kpGetPackageDirName(const char* name);
BXKPATH_API bool kpIsDirNamePackageDirName(const char* name);
BXKPATH_API bool kpIsDirNameMethodDirName(const char* name);
BXKPATH_API char* kpGetPackageNameFromFullName(const char* fullName, char* out,
                                               unsigned long outSize);
BXKPATH_API char* kpGetClassNameFromFullName(const char* fullName, char* out,
                                             unsigned long outSize);
BXKPATH_API char* kpGetObjectNameFromPath(kpPath path, const char* fileName, char* out,
                                          unsigned long outSize);
}

#endif
