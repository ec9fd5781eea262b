// Searches, scoped searches and class-definition file lookup.
#ifndef BXKPATH_SEARCH_H
#define BXKPATH_SEARCH_H

#include "bxkpath/types.h"

// Name buffers handed to the find calls must hold at least this many bytes.
#define KP_FULL_NAME_BUFFER_SIZE 1281

BXKPATH_API kpSearch* kpCreateAllSearchIterator(kpPath path, const char* name,
                                                const char** extensions, kpReadCheck readCheck,
                                                kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreateAllSearch(kpPath path, const char* name, const char** extensions,
                                        kpReadCheck readCheck);
BXKPATH_API kpSearch* kpCreateDirSearchIterator(kpDir dir, const char* name,
                                                const char** extensions, kpReadCheck readCheck,
                                                kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreateDirSearch(kpDir dir, const char* name, const char** extensions,
                                        kpReadCheck readCheck);
BXKPATH_API kpSearch* kpCreatePrivateSearchIterator(kpDir dir, const char* name,
                                                    const char** extensions, kpReadCheck readCheck,
                                                    kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreatePrivateSearch(kpDir dir, const char* name, const char** extensions,
                                            kpReadCheck readCheck);

BXKPATH_API kpSearch* kpCreateVisibleSearchIterator(kpDir dir, const char* name,
                                                    const char** extensions, kpReadCheck readCheck,
                                                    kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreateVisibleSearch(kpDir dir, const char* name, const char** extensions,
                                            kpReadCheck readCheck);
BXKPATH_API kpSearch* kpCreateDirnameVisibleSearchIterator(kpPath path, const char* dirName,
                                                           const char* name,
                                                           const char** extensions,
                                                           kpReadCheck readCheck,
                                                           kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreateDirnameVisibleSearch(kpPath path, const char* dirName,
                                                   const char* name, const char** extensions,
                                                   kpReadCheck readCheck);
BXKPATH_API kpSearch* kpCreateFilenameVisibleSearchIterator(kpPath path, const char* fileName,
                                                            const char* name,
                                                            const char** extensions,
                                                            kpReadCheck readCheck,
                                                            kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreateFilenameVisibleSearch(kpPath path, const char* fileName,
                                                    const char* name, const char** extensions,
                                                    kpReadCheck readCheck);
BXKPATH_API kpSearch* kpCreateDirnameSearchIterator(kpPath path, const char* dirName,
                                                    const char* name, const char** extensions,
                                                    kpReadCheck readCheck,
                                                    kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreateDirnameSearch(kpPath path, const char* dirName, const char* name,
                                            const char** extensions, kpReadCheck readCheck);
BXKPATH_API kpSearch* kpCreatePathOnlySearchIterator(kpPath path, kpPath other, const char* name,
                                                     const char** extensions, kpReadCheck readCheck,
                                                     kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreatePathOnlySearch(kpPath path, kpPath other, const char* name,
                                             const char** extensions, kpReadCheck readCheck);
BXKPATH_API kpSearch* kpCreateMethodSearchIterator(kpPath path, const char* name,
                                                   const char** extensions, kpReadCheck readCheck,
                                                   kpCaseSensitivity caseSensitivity);
BXKPATH_API kpSearch* kpCreateMethodSearch(kpPath path, const char* name, const char** extensions,
                                           kpReadCheck readCheck);

BXKPATH_API int kpFindNextFile(kpSearch* search, kpDir* dir, char* name);
BXKPATH_API int kpFindNextUnspecified(kpSearch* search, kpDir* dir, char* name);
BXKPATH_API int kpFindNextFileBounded(kpSearch* search, kpDir* dir, char* name);
BXKPATH_API int kpFindNextDir(kpSearch* search, kpDir* dir);
BXKPATH_API int kpFindNextSubdirectory(kpSearch* search, kpDir* dir, char* name);
BXKPATH_API void kpDestroySearch(kpSearch** search);

BXKPATH_API int kpFindFirstFileVisibleToFile(kpPath path, const char* fileName, const char* name,
                                             const char** extensions, kpReadCheck readCheck,
                                             kpDir* dir, char* fullName);
BXKPATH_API int kpFindFirstFileVisibleToDir(kpDir dir, const char* name, const char** extensions,
                                            kpReadCheck readCheck, kpDir* outDir, char* fullName);
BXKPATH_API int kpFindFirstFileInAll(kpPath path, const char* name, const char** extensions,
                                     kpReadCheck readCheck, kpDir* dir, char* fullName);

BXKPATH_API kpDir kpGetMethodDirs(kpDir dir, kpDir prev);
BXKPATH_API kpDir kpGetPackageDirs(kpDir dir, kpDir prev);
BXKPATH_API kpDir kpGetNextMethodDir(kpDir dir);
BXKPATH_API kpDir kpGetNextMethodClassDir(kpDir dir, const char* className,
                                          kpCaseSensitivity caseSensitivity);

// Class-definition files.
BXKPATH_API void kpSetIsClassFcn(kpIsClassFcn isClass);
BXKPATH_API bool kpIsFileClassdef(kpPath path, const char* fileName);
BXKPATH_API bool kpDoesClassFileExist(kpPath path, const char* className, const char** extensions);
BXKPATH_API bool kpGetClassFile(kpPath path, const char* className, char* out, int outSize,
                                const char** extensions);

#endif
