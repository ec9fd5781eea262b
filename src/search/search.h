// Search handles: the internal interface shared by the basic searches, the
// scoped searches and the toolbox cache writer.
#ifndef BXKPATH_SEARCH_SEARCH_H
#define BXKPATH_SEARCH_SEARCH_H

#include <stddef.h>
#include <stdint.h>

#include "bxkpath.h"
#include "host/limits.h"

class PathMgr;
class PathAllDirItemInfo;

// What a search walks; the values are fixed.
enum SearchKind : int {
  SearchKindAll = 1,       // the whole path
  SearchKindVisible = 2,   // what code in the scope directory sees
  SearchKindMethod = 3,    // @Class directories and their files
  SearchKindPrivate = 4,   // the scope directory's private subdirectory
  SearchKindDir = 5,       // the scope directory alone
  SearchKindPathOnly = 6,  // the whole path without its position-0 slot
};

// The kind of find-next call a search is serving; each fixes the category
// masks its iterators are driven with.
enum FindMode : int {
  FindModeFile = 0,
  FindModeDir = 1,
  FindModeSubdirectory = 2,
  FindModeUnspecified = 5,
  FindModeNone = 6,
};

// The same-name categories (name) and directory-entry categories (dir) a
// find call of that mode takes, one bit per category.
struct ModeMasks {
  uint32_t name;
  uint32_t dir;
};
inline ModeMasks masksFor(FindMode mode) {
  switch (mode) {
    case FindModeFile:
      return {0x7, 0x1};
    case FindModeDir:
      return {0x770, 0x1E};
    case FindModeSubdirectory:
      return {0x8F, 0x10};
    case FindModeUnspecified:
      return {0x89, 0x11};
    default:
      return {0, 0};
  }
}

// An open search as the host holds it. Objects live on the host allocator.
class kpSearch {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  kpSearch() = default;
  kpSearch(const kpSearch&) = delete;
  kpSearch& operator=(const kpSearch&) = delete;
  virtual ~kpSearch();

  // The next file hit: its directory (the null directory at the end), its
  // full name in name (at least 1281 bytes, may be null) and the matched
  // extension index in *extIndex (0 at the end).
  virtual kpDir findNextFile(char* name, int* extIndex) = 0;
  // The next entry without any test, its own entry name written to name
  // (returned; null at the end). *kind: 2 file, 1 other, 0 unconfirmed file
  // (searches without a name); *attribute: a file's listing attribute.
  virtual char* findNextEntry(char* name, int* kind, int* attribute) = 0;
  // The next file of the same directory as the previous hit, else the null
  // directory (the file found beyond the boundary is kept for findNextFile).
  virtual kpDir findNextFileBounded(char* name, int* extIndex) = 0;
  // The next directory hit as a handle on it; an empty handle at the end
  // and for a plain-subdirectory hit.
  virtual kpDir findNextDir(char* name) = 0;
  // The directory holding the next plain-subdirectory hit, or the null
  // directory at the end.
  virtual kpDir findNextSubdirectory(char* name) = 0;
  // Files and plain subdirectories, with the extension index.
  virtual kpDir findNextUnspecified(char* name, int* extIndex) = 0;
};

// Room for one search built in place instead of on the host allocator, for
// a search that ends before the call making it returns (the one-shot
// lookups): making such a search allocates nothing for the search itself.
// The search built here is destroyed with the room (or by clear()); it is
// never handed to kpDestroySearch. A room holds one search at a time.
class SearchRoom {
 public:
  static constexpr size_t kSize = kSearchRoomSize;

  SearchRoom() = default;
  SearchRoom(const SearchRoom&) = delete;
  SearchRoom& operator=(const SearchRoom&) = delete;
  ~SearchRoom() { clear(); }

  // Destroys the search the room holds and gives its storage for the next.
  void* vacate() {
    clear();
    return bytes_;
  }
  // Records the search just built in the storage vacate() gave.
  void hold(kpSearch* search) { search_ = search; }
  // Destroys the search built here, if any.
  void clear() {
    kpSearch* search = search_;
    search_ = nullptr;
    if (search != nullptr) search->~kpSearch();
  }

 private:
  alignas(alignof(max_align_t)) unsigned char bytes_[kSize];
  kpSearch* search_ = nullptr;
};

// The case flag (true: names compare exactly) a search derives from its
// case sensitivity: 0 and 2 exact, 3 the path's own setting, anything else
// ignoring ASCII letter case.
bool resolveCaseFlag(const PathMgr* path, kpCaseSensitivity caseSensitivity);

// Every search creation ends here. name may be null or empty (list
// entries); extensions is null or a null-terminated array; scope is the
// directory the kind is relative to (the path's null directory for path-
// wide kinds). Null when the name fails normalisation (already reported)
// or memory runs out. With a room the search is built there, in place of
// the one the room held.
kpSearch* createSearch(PathMgr* path, const char* name, const char** extensions,
                       PathAllDirItemInfo* scope, int kind, kpReadCheck readCheck,
                       kpCaseSensitivity caseSensitivity, SearchRoom* room = nullptr);
inline kpSearch* createSearch(const kpPath& path, const char* name, const char** extensions,
                              PathAllDirItemInfo* scope, int kind, kpReadCheck readCheck,
                              kpCaseSensitivity caseSensitivity) {
  return createSearch(path.get(), name, extensions, scope, kind, readCheck, caseSensitivity);
}

// kpCreateAllSearchIterator, optionally built in a room.
kpSearch* createAllSearch(PathMgr* path, const char* name, const char** extensions,
                          kpReadCheck readCheck, kpCaseSensitivity caseSensitivity,
                          SearchRoom* room);

// A one-shot file lookup of kind SearchKindVisible (from scope; a
// qualified name, pkg/f, on the whole path as visibleSearch takes it) or
// SearchKindAll, answered without building a search when the name's record
// shows that the general search would only walk same-name lists: true
// with the general search's answer in *result, *outDir and fullName;
// false, having changed nothing, when the general search must answer.
bool quickFirstFile(PathMgr* path, PathAllDirItemInfo* scope, const char* name,
                    const char** extensions, kpReadCheck readCheck, int kind, kpDir* outDir,
                    char* fullName, int* result);

// Lists dir's own entries one per call. While *slot is null a Dir search
// without a name is created there; each call returns buffer holding the
// entry's name with *kind and *attribute set as findNextEntry does. At the
// end the search is destroyed, *slot becomes null and null is returned.
char* nextDirectoryEntry(PathAllDirItemInfo* dir, kpSearch** slot, int* kind, int* attribute,
                         char* buffer);

// Same-name list items the class-file lookups (kpIsFileClassdef, the class
// file of a name) have examined since the process started: tests read it
// to see that a lookup does not grow with the size of its directory.
uint64_t classLookupFilesExamined();

#endif
