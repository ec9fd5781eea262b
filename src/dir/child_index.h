// An index of one directory's children by the name a listing gives them,
// built for one re-read so that every listing entry is found in constant
// expected time instead of by a scan of the directory's vectors.
#ifndef BXKPATH_DIR_CHILD_INDEX_H
#define BXKPATH_DIR_CHILD_INDEX_H

#include <stddef.h>
#include <stdint.h>

class PathAllDirItemInfo;
class PathFileItemInfo;
class PathSubDirItemInfo;
class PathPackageDirItemInfo;
class PathClassDirItemInfo;

enum ChildKind : int {
  ChildFiles = 0,
  ChildSubDirs = 1,
  ChildPackageDirs = 2,
  ChildClassDirs = 3,
};
constexpr int kChildKindCount = 4;

class ChildIndex {
 public:
  explicit ChildIndex(PathAllDirItemInfo* dir);
  ChildIndex(const ChildIndex&) = delete;
  ChildIndex& operator=(const ChildIndex&) = delete;
  ~ChildIndex();

  // The same answers as the directory's findFile, findSubDir,
  // findPackageDir and findClassDir: the first child in vector order.
  // Where no two files can carry one name, a file is first looked for
  // where the last one found leads (listings mostly come in the order the
  // files were filed in), and a name no item of the path carries is known
  // absent without the index.
  PathFileItemInfo* findFile(const char* entryName);
  PathSubDirItemInfo* findSubDir(const char* name);
  PathPackageDirItemInfo* findPackageDir(const char* name);
  PathClassDirItemInfo* findClassDir(const char* name);

  // Called after the re-read tried to add a child of that kind: a child
  // appended by it is indexed at once; any other edit of the directory
  // (a listener or host callback that changed it meanwhile) makes the
  // index rebuild itself at its next use.
  void noteAdded(ChildKind kind);

  // Children examined by lookups since the process started (tests read it
  // to see that a re-read stays linear).
  static uint64_t examinedCount();

 private:
  struct Table {
    uint32_t* slots = nullptr;   // vector index + 1; 0 = empty
    uint32_t* hashes = nullptr;  // the key hash of each slot
    size_t mask = 0;             // slot count - 1 (a power of two)
    bool usable = false;         // built, and current as of seenEdits_
  };

  size_t sizeOf(ChildKind kind) const;
  const char* keyOf(ChildKind kind, size_t index, uint32_t* hash) const;
  bool matches(ChildKind kind, size_t index, const char* name) const;
  // A file of that entry name can lie in the directory only when the
  // path's name table has a record of its base name.
  bool fileMayExist(const char* entryName) const;
  // The index of the first child of that kind named so, or -1.
  long find(ChildKind kind, const char* name);
  // Drops the tables when the directory was edited behind the index.
  void sync();
  bool ensureCurrent(Table& table, ChildKind kind);
  bool build(Table& table, ChildKind kind);
  void insert(Table& table, uint32_t hash, size_t index);
  static void release(Table& table);

  PathAllDirItemInfo* dir_;
  Table tables_[kChildKindCount];
  size_t fileCursor_ = 0;                // where the next file is looked for first
  uint32_t seenEdits_ = 0;               // the directory's childEdits the index reflects
  size_t counts_[kChildKindCount] = {};  // the vector sizes at seenEdits_
};

#endif
