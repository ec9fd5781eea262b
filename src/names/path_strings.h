// Internal path-string routines (the exported ones are in bxkpath/names.h).
#ifndef BXKPATH_NAMES_PATH_STRINGS_H
#define BXKPATH_NAMES_PATH_STRINGS_H

#include <stddef.h>

#include "bxkpath.h"

// strcmp-like; null counts as ""; caseSensitive false ignores ASCII case.
int compareNames(const char* a, const char* b, bool caseSensitive);
// The same over at most the first n characters; n == 0 reports equality.
int compareNamePrefix(const char* a, const char* b, size_t n, bool caseSensitive);
// Appends tail to the n characters already in buf with one '/' between.
char* appendPathComponent(char* buf, size_t n, const char* tail);
// Normalises name without stripping list separators; on failure sends an
// error and returns -1. Otherwise the length of the parent part including
// its '/' (0 without one); *lastLen gets the last component's length. The
// caller frees *outName with kpFreeNormalizedDirName.
int normalizeAndSplitDirName(const char* name, char** outName, int* lastLen);
// Normalises name; on failure sends a warning and returns 0. Returns the
// length otherwise (0 also for a name that normalises to ""). The caller
// always frees *outName with kpFreeNormalizedDirName.
int normalizeDirNameWithWarning(const char* name, bool stripListSeparators, char** outName);
// Position just after the next ':' or ';' of list (or its NUL); null, with
// a warning, when the element is longer than the directory-name limit.
const char* nextPathListElement(const char* list);

// The last component of path (a pointer into it) without modifying it;
// null for a null path. When dirLength is given it receives the length of
// the directory part as kpSeparatePathName would copy it (0 without one).
const char* lastPathComponent(const char* path, size_t* dirLength = nullptr);

#endif
