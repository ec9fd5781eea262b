// Scoped searches: what code in a directory sees (its private functions,
// class constructors, then the path with the current directory first), the
// directory-name and file-name forms of that, one named directory, the path
// without its current-directory slot, methods, and the one-shot calls.
#include <string.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"
#include "search/search.h"

namespace {

// The path's null directory, or null for a removed path.
PathAllDirItemInfo* nullScope(PathMgr* mgr) { return mgr->nullDir(); }

// A name with a directory part and a non-empty last component (pkg/f) is
// qualified: it is resolved on the whole path whoever asks. The last '/'
// byte is the last separator whatever the encoding ('/' is never part of a
// multibyte character).
bool isQualifiedName(const char* name) {
  if (name == nullptr) return false;
  const char* slash = strrchr(name, '/');
  return slash != nullptr && slash[1] != '\0';
}

// The Visible family, optionally built in a room (the one-shot calls).

kpSearch* visibleSearch(PathAllDirItemInfo* scope, const char* name, const char** extensions,
                        kpReadCheck readCheck, kpCaseSensitivity caseSensitivity,
                        SearchRoom* room) {
  if (scope == nullptr || !pathIsUsable(pathOf(scope->path))) return nullptr;
  PathMgr* mgr = pathOf(scope->path);
  if (isQualifiedName(name)) {
    return createSearch(mgr, name, extensions, nullScope(mgr), SearchKindAll, readCheck,
                        caseSensitivity, room);
  }
  return createSearch(mgr, name, extensions, scope, SearchKindVisible, readCheck, caseSensitivity,
                      room);
}

// The scope a search visible to the directory dirName starts from; false
// when the path cannot be searched. A directory the path does not know
// searches from the null directory.
bool scopeOfDirName(const kpPath& path, const char* dirName, kpDir* scope) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr)) return false;
  *scope = dirName == nullptr || dirName[0] == '\0' ? kpDir(nullScope(mgr))
                                                    : kpFindDirFullName(path, dirName);
  return true;
}

// The same for the directory holding the file fileName ("/" under the
// root, "" for a bare file name). A directory part longer than a
// directory name can be is refused rather than cut.
bool scopeOfFileName(const kpPath& path, const char* fileName, kpDir* scope) {
  if (fileName == nullptr || fileName[0] == '\0') return scopeOfDirName(path, nullptr, scope);
  size_t dirLength = 0;
  lastPathComponent(fileName, &dirLength);
  if (dirLength > kMaxDirNameLength) return false;
  char dirName[kDirNameBufferSize];
  memcpy(dirName, fileName, dirLength);
  dirName[dirLength] = '\0';
  return scopeOfDirName(path, dirName, scope);
}

kpSearch* dirnameVisibleSearch(const kpPath& path, const char* dirName, const char* name,
                               const char** extensions, kpReadCheck readCheck,
                               kpCaseSensitivity caseSensitivity, SearchRoom* room) {
  kpDir scope;
  if (!scopeOfDirName(path, dirName, &scope)) return nullptr;
  return visibleSearch(scope.get(), name, extensions, readCheck, caseSensitivity, room);
}

kpSearch* filenameVisibleSearch(const kpPath& path, const char* fileName, const char* name,
                                const char** extensions, kpReadCheck readCheck,
                                kpCaseSensitivity caseSensitivity, SearchRoom* room) {
  kpDir scope;
  if (!scopeOfFileName(path, fileName, &scope)) return nullptr;
  return visibleSearch(scope.get(), name, extensions, readCheck, caseSensitivity, room);
}

}  // namespace

kpSearch* kpCreateVisibleSearchIterator(kpDir dir, const char* name, const char** extensions,
                                        kpReadCheck readCheck, kpCaseSensitivity caseSensitivity) {
  return visibleSearch(dir.get(), name, extensions, readCheck, caseSensitivity, nullptr);
}

kpSearch* kpCreateVisibleSearch(kpDir dir, const char* name, const char** extensions,
                                kpReadCheck readCheck) {
  return kpCreateVisibleSearchIterator(dir, name, extensions, readCheck, kpCasePathSetting);
}

kpSearch* kpCreateDirnameVisibleSearchIterator(kpPath path, const char* dirName, const char* name,
                                               const char** extensions, kpReadCheck readCheck,
                                               kpCaseSensitivity caseSensitivity) {
  return dirnameVisibleSearch(path, dirName, name, extensions, readCheck, caseSensitivity, nullptr);
}

kpSearch* kpCreateDirnameVisibleSearch(kpPath path, const char* dirName, const char* name,
                                       const char** extensions, kpReadCheck readCheck) {
  return kpCreateDirnameVisibleSearchIterator(path, dirName, name, extensions, readCheck,
                                              kpCasePathSetting);
}

kpSearch* kpCreateFilenameVisibleSearchIterator(kpPath path, const char* fileName, const char* name,
                                                const char** extensions, kpReadCheck readCheck,
                                                kpCaseSensitivity caseSensitivity) {
  return filenameVisibleSearch(path, fileName, name, extensions, readCheck, caseSensitivity,
                               nullptr);
}

kpSearch* kpCreateFilenameVisibleSearch(kpPath path, const char* fileName, const char* name,
                                        const char** extensions, kpReadCheck readCheck) {
  return kpCreateFilenameVisibleSearchIterator(path, fileName, name, extensions, readCheck,
                                               kpCasePathSetting);
}

kpSearch* kpCreateDirnameSearchIterator(kpPath path, const char* dirName, const char* name,
                                        const char** extensions, kpReadCheck readCheck,
                                        kpCaseSensitivity caseSensitivity) {
  if (dirName == nullptr || dirName[0] == '\0' || !pathIsUsable(path.get())) return nullptr;
  kpDir dir = kpFindDirFullName(path, dirName);
  if (kpGetDirType(dir) == kpDirNone) return nullptr;
  return kpCreateDirSearchIterator(dir, name, extensions, readCheck, caseSensitivity);
}

kpSearch* kpCreateDirnameSearch(kpPath path, const char* dirName, const char* name,
                                const char** extensions, kpReadCheck readCheck) {
  return kpCreateDirnameSearchIterator(path, dirName, name, extensions, readCheck,
                                       kpCasePathSetting);
}

kpSearch* kpCreatePathOnlySearchIterator(kpPath path, kpPath /*other*/, const char* name,
                                         const char** extensions, kpReadCheck readCheck,
                                         kpCaseSensitivity caseSensitivity) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr)) return nullptr;
  return createSearch(mgr, name, extensions, nullScope(mgr), SearchKindPathOnly, readCheck,
                      caseSensitivity);
}

kpSearch* kpCreatePathOnlySearch(kpPath path, kpPath other, const char* name,
                                 const char** extensions, kpReadCheck readCheck) {
  return kpCreatePathOnlySearchIterator(path, other, name, extensions, readCheck,
                                        kpCasePathSetting);
}

kpSearch* kpCreateMethodSearchIterator(kpPath path, const char* name, const char** extensions,
                                       kpReadCheck readCheck, kpCaseSensitivity caseSensitivity) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr)) return nullptr;
  return createSearch(mgr, name, extensions, nullScope(mgr), SearchKindMethod, readCheck,
                      caseSensitivity);
}

kpSearch* kpCreateMethodSearch(kpPath path, const char* name, const char** extensions,
                               kpReadCheck readCheck) {
  return kpCreateMethodSearchIterator(path, name, extensions, readCheck, kpCasePathSetting);
}

// ---- One-shot calls: the first hit of a search made for the purpose. The
// quick lookup answers when it can; otherwise the search is built in a
// room on the stack and ends with the call.

namespace {

// Runs one find on search; 0 and no writes without one.
int firstFileOf(kpSearch* search, kpDir* dir, char* fullName) {
  if (search == nullptr) return 0;
  return kpFindNextFile(search, dir, fullName);
}

int firstFileVisibleTo(PathAllDirItemInfo* scope, const char* name, const char** extensions,
                       kpReadCheck readCheck, kpDir* outDir, char* fullName) {
  if (scope == nullptr || !pathIsUsable(pathOf(scope->path))) return 0;
  PathMgr* mgr = pathOf(scope->path);
  int result = 0;
  if (quickFirstFile(mgr, scope, name, extensions, readCheck, SearchKindVisible, outDir, fullName,
                     &result)) {
    return result;
  }
  SearchRoom room;
  return firstFileOf(visibleSearch(scope, name, extensions, readCheck, kpCasePathSetting, &room),
                     outDir, fullName);
}

}  // namespace

int kpFindFirstFileVisibleToFile(kpPath path, const char* fileName, const char* name,
                                 const char** extensions, kpReadCheck readCheck, kpDir* dir,
                                 char* fullName) {
  kpDir scope;
  if (!scopeOfFileName(path, fileName, &scope)) return 0;
  return firstFileVisibleTo(scope.get(), name, extensions, readCheck, dir, fullName);
}

int kpFindFirstFileVisibleToDir(kpDir dir, const char* name, const char** extensions,
                                kpReadCheck readCheck, kpDir* outDir, char* fullName) {
  return firstFileVisibleTo(dir.get(), name, extensions, readCheck, outDir, fullName);
}

int kpFindFirstFileInAll(kpPath path, const char* name, const char** extensions,
                         kpReadCheck readCheck, kpDir* dir, char* fullName) {
  PathMgr* mgr = path.get();
  int result = 0;
  if (pathIsUsable(mgr) && quickFirstFile(mgr, nullScope(mgr), name, extensions, readCheck,
                                          SearchKindAll, dir, fullName, &result)) {
    return result;
  }
  SearchRoom room;
  return firstFileOf(createAllSearch(mgr, name, extensions, readCheck, kpCasePathSetting, &room),
                     dir, fullName);
}
