// The name record of a path's name table: the letter-case variants of one
// name and the eleven same-name lists of the entries that carry it.
#ifndef BXKPATH_DIR_NAME_INFO_H
#define BXKPATH_DIR_NAME_INFO_H

#include <stddef.h>
#include <stdint.h>

#include "host/host_vec.h"

class PathItemInfo;
class PathView;

enum NameCategory : int {
  NameCategoryTopFiles = 0,
  NameCategoryPrivateFiles = 1,
  NameCategoryNestedFiles = 2,
  NameCategoryTopSubdirs = 3,
  NameCategoryPrivateDirs = 4,
  NameCategoryTopPackages = 5,
  NameCategoryTopClasses = 6,
  NameCategoryNestedSubdirs = 7,
  NameCategoryNestedPackages = 8,
  NameCategoryNestedClasses = 9,
  NameCategoryPathDirs = 10,
};
constexpr int kNameCategoryCount = 11;

class PathNameInfo {
 public:
  // A record is one block: the object, then its lower-cased key and the
  // first exact name (extra bytes).
  static void* operator new(size_t size, size_t extra) noexcept;
  static void operator delete(void* block);
  static void operator delete(void* block, size_t extra);

  virtual ~PathNameInfo();

  // Finds or creates the record of name in the path's table; null when
  // memory runs out.
  static PathNameInfo* findOrCreate(PathView* path, const char* name);
  // The record of name (any letter case), or null. Allocates nothing for
  // names shorter than the stack key buffer.
  static PathNameInfo* lookup(PathView* path, const char* name);

  PathItemInfo*& head(int category) { return heads[kStorageSlot[category]]; }
  PathItemInfo* head(int category) const { return heads[kStorageSlot[category]]; }
  bool allHeadsEmpty() const;
  // Index of exact in the exact-name list, appending a copy when absent;
  // -1 when memory runs out.
  int32_t internExactName(const char* exact);
  const char* exactName(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < exactNames.size() ? exactNames[index] : "";
  }

  // Called after an unlink: erases and destroys the record once all lists
  // are empty. Holders (search iterators) keep it allocated until they let
  // go, but it leaves the table at once.
  void releaseIfUnused();
  void hold() { ++holdCount; }
  void unhold();

  HostVec<char*> exactNames;  // [0] lives in this block; the others are owned copies
  char* lowerName = nullptr;  // in this block; the table key
  PathItemInfo* heads[kNameCategoryCount] = {};
  // Last item of each list, by category, kept once some list of the name
  // holds two items (most names never do): a directory added at the end of
  // the path files its entries behind the tails without walking the lists.
  PathItemInfo** tails = nullptr;  // owned; kNameCategoryCount slots, or null
  // The tail slot of a list; without kept tails, spare receives the tail
  // found by walking the list (and whatever is stored there is dropped).
  PathItemInfo*& tailSlot(int category, PathItemInfo*& spare);
  // Starts keeping tails (before a list gets its second item).
  void keepTails();
  PathView* path = nullptr;
  uint32_t holdCount = 0;
  bool inTable = false;

  // Heads are stored in the order 10, 0, 3, 6, 5, 4, 1, 2, 7, 8, 9.
  static const int kStorageSlot[kNameCategoryCount];
};

#endif
