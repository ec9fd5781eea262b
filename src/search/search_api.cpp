// The exported basic searches (the whole path, one directory, one
// directory's private subdirectory), the find-next calls and destroy.
#include "bxkpath.h"
#include "dir/items.h"
#include "host/limits.h"
#include "path/path_mgr.h"
#include "search/search.h"

// Maps the exported calls onto search objects. The creators pass a kind and a scope to
// createSearch: the path's null directory for the whole path, or a directory item whose own path
// is used. The find-next calls run the matching virtual method, store the directory through an
// optional out pointer and reduce the result to an integer. The exported creators pass no room, so
// their searches live on the heap until kpDestroySearch deletes them.
kpSearch* createAllSearch(PathMgr* mgr, const char* name, const char** extensions,
                          kpReadCheck readCheck, kpCaseSensitivity caseSensitivity,
                          SearchRoom* room) {
  if (mgr == nullptr) return nullptr;
  return createSearch(mgr, name, extensions, mgr->nullDir(), SearchKindAll, readCheck,
                      caseSensitivity, room);
}

kpSearch* kpCreateAllSearchIterator(kpPath path, const char* name, const char** extensions,
                                    kpReadCheck readCheck, kpCaseSensitivity caseSensitivity) {
  return createAllSearch(path.get(), name, extensions, readCheck, caseSensitivity, nullptr);
}

kpSearch* kpCreateAllSearch(kpPath path, const char* name, const char** extensions,
                            kpReadCheck readCheck) {
  return kpCreateAllSearchIterator(path, name, extensions, readCheck, kpCasePathSetting);
}

namespace {

kpSearch* createOnDir(const kpDir& dir, const char* name, const char** extensions, int kind,
                      kpReadCheck readCheck, kpCaseSensitivity caseSensitivity) {
  PathAllDirItemInfo* item = dir.get();
  // Tested before item->path is read; an empty handle gives no search.
  if (item == nullptr) return nullptr;
  return createSearch(pathOf(item->path), name, extensions, item, kind, readCheck, caseSensitivity);
}

}  // namespace

kpSearch* kpCreateDirSearchIterator(kpDir dir, const char* name, const char** extensions,
                                    kpReadCheck readCheck, kpCaseSensitivity caseSensitivity) {
  return createOnDir(dir, name, extensions, SearchKindDir, readCheck, caseSensitivity);
}

kpSearch* kpCreateDirSearch(kpDir dir, const char* name, const char** extensions,
                            kpReadCheck readCheck) {
  return kpCreateDirSearchIterator(dir, name, extensions, readCheck, kpCasePathSetting);
}

kpSearch* kpCreatePrivateSearchIterator(kpDir dir, const char* name, const char** extensions,
                                        kpReadCheck readCheck, kpCaseSensitivity caseSensitivity) {
  return createOnDir(dir, name, extensions, SearchKindPrivate, readCheck, caseSensitivity);
}

kpSearch* kpCreatePrivateSearch(kpDir dir, const char* name, const char** extensions,
                                kpReadCheck readCheck) {
  return kpCreatePrivateSearchIterator(dir, name, extensions, readCheck, kpCasePathSetting);
}

int kpFindNextFile(kpSearch* search, kpDir* dir, char* name) {
  if (search == nullptr) return 0;
  if (name != nullptr) name[0] = '\0';
  int extIndex = 0;
  kpDir found = search->findNextFile(name, &extIndex);
  // Stored at the end of the search too, so *dir then becomes the null directory and does not keep
  // the previous hit.
  if (dir != nullptr) *dir = found;
  return extIndex;
}

int kpFindNextUnspecified(kpSearch* search, kpDir* dir, char* name) {
  if (search == nullptr) return 0;
  if (name != nullptr) name[0] = '\0';
  int extIndex = 0;
  kpDir found = search->findNextUnspecified(name, &extIndex);
  if (dir != nullptr) *dir = found;
  return extIndex;
}

// A return of 0 does not mean the search is exhausted: the next file may lie in another directory.
// It stays held, and further bounded calls give 0, until kpFindNextFile takes it.
int kpFindNextFileBounded(kpSearch* search, kpDir* dir, char* name) {
  if (search == nullptr) return 0;
  int extIndex = 0;
  kpDir found = search->findNextFileBounded(name, &extIndex);
  if (dir != nullptr) *dir = found;
  return extIndex;
}

int kpFindNextDir(kpSearch* search, kpDir* dir) {
  if (search == nullptr) return 0;
  // This call has no name parameter, so the full name the search writes goes to a scratch buffer.
  char name[kFullNameBufferSize];
  kpDir found = search->findNextDir(name);
  // An empty handle also stands for a plain-subdirectory hit, so 0 can come back while directories
  // are still to follow.
  bool hit = found.get() != nullptr;
  if (dir != nullptr) *dir = found;
  return hit ? 1 : 0;
}

int kpFindNextSubdirectory(kpSearch* search, kpDir* dir, char* name) {
  if (search == nullptr) return 0;
  if (name != nullptr) name[0] = '\0';
  kpDir found = search->findNextSubdirectory(name);
  // The end reports the null directory; a hit the directory holding the
  // subdirectory, which always has a type.
  bool hit = dirTypeOf(found.get()) != kpDirNone;
  if (dir != nullptr) *dir = found;
  // A hit is -1 here, not 1 as in kpFindNextDir, so a caller must test for nonzero.
  return hit ? -1 : 0;
}

// Clearing the caller's pointer makes a second call do nothing. Only heap searches may come here,
// since delete would pass a room's own bytes to hostFree.
void kpDestroySearch(kpSearch** search) {
  if (search == nullptr || *search == nullptr) return;
  delete *search;
  *search = nullptr;
}
