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
  // files were filed in), then among the path's few items of its name; the
  // index is built only when neither answers.
  PathFileItemInfo* findFile(const char* entryName);
  PathSubDirItemInfo* findSubDir(const char* name);
  PathPackageDirItemInfo* findPackageDir(const char* name);
  PathClassDirItemInfo* findClassDir(const char* name);

  // Called after the re-read tried to add a child of that kind: a child
  // appended by it is indexed at once; any other edit of the directory
  // (a listener or host callback that changed it meanwhile) makes the
  // index rebuild itself at its next use.
  void noteAdded(ChildKind kind);

  // The seen marks: one bit for each file the re-read began with, set when
  // a lookup found it. They hold while nothing but the re-read's own
  // appends edited the directory and no other re-read of it began; the
  // sweep then visits only the files left unmarked.
  bool marksHold() const;
  size_t markedSpan() const { return seenSpan_; }
  // The first index at or after from, below markedSpan(), that carries no
  // mark; markedSpan() when every one does.
  size_t nextUnmarked(size_t from) const;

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
  enum class Namesake { Absent, Found, Unknown };
  // Looks for the file of that entry name among the items of its base
  // name in the path's name table: Absent when the table has no record of
  // it or the record's list of the directory's category holds no such file
  // of the directory; Unknown when the list is too long to walk.
  Namesake findNamesake(const char* entryName, PathFileItemInfo** found);
  // The vector index of file shortly after the cursor (ahead) or near the
  // vector's end, or -1 when it lies in neither stretch.
  long indexNearCursor(const PathFileItemInfo* file, bool* ahead) const;
  void markSeen(size_t index) {
    if (index < seenSpan_) seen_[index / kMarkBits] |= uint64_t{1} << (index % kMarkBits);
  }
  // Asks for the items and name records the cursor will compare next.
  void prefetchAfter(size_t index) const;
  // The index of the first child of that kind named so, or -1.
  long find(ChildKind kind, const char* name);
  // Drops the tables when the directory was edited behind the index.
  void sync();
  bool ensureCurrent(Table& table, ChildKind kind);
  bool build(Table& table, ChildKind kind);
  void insert(Table& table, uint32_t hash, size_t index);
  static void release(Table& table);

  static constexpr size_t kMarkBits = 64;

  PathAllDirItemInfo* dir_;
  Table tables_[kChildKindCount];
  uint64_t* seen_ = nullptr;             // one bit per file the re-read began with
  size_t seenSpan_ = 0;                  // files covered by seen_
  bool marksValid_ = false;              // no edit behind the index's back so far
  uint16_t readCount_ = 0;               // the directory's readCount the marks belong to
  int fileCategory_ = -1;                // the same-name category of the directory's files
  size_t fileCursor_ = 0;                // where the next file is looked for first
  uint32_t seenEdits_ = 0;               // the directory's childEdits the index reflects
  size_t counts_[kChildKindCount] = {};  // the vector sizes at seenEdits_
};

#endif
