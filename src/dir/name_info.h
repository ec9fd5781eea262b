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

  ~PathNameInfo();

  // Finds or creates the record of name in the path's table; null when
  // memory runs out.
  static PathNameInfo* findOrCreate(PathView* path, const char* name);
  // The record of name (any letter case), or null. Allocates nothing for
  // names shorter than the stack key buffer.
  static PathNameInfo* lookup(PathView* path, const char* name);

  PathItemInfo*& head(int category) { return heads[kStorageSlot[category]]; }
  PathItemInfo* head(int category) const { return heads[kStorageSlot[category]]; }
  bool allHeadsEmpty() const;
  // Index of exact among the name's letter-case variants, adding a copy
  // when absent; -1 when memory runs out.
  int32_t internExactName(const char* exact);
  // The variant of that index ("" for none); 0 is the first one seen.
  const char* exactName(int32_t index) const {
    if (index == 0) return lowerName() + keyLength + 1;
    return index > 0 && static_cast<size_t>(index) <= otherExacts.size() ? otherExacts[index - 1]
                                                                         : "";
  }
  size_t exactNameCount() const { return 1 + otherExacts.size(); }

  // Called after an unlink: erases and destroys the record once all lists
  // are empty. Holders (search iterators) keep it allocated until they let
  // go, but it leaves the table at once.
  void releaseIfUnused();
  void hold() { ++holdCount; }
  void unhold();

  // The table key (the lower-cased name) and the first letter-case variant
  // follow the record in its block, each with its NUL.
  const char* lowerName() const { return reinterpret_cast<const char*>(this + 1); }
  // Further letter-case variants, owned copies; most names have none, and
  // an empty vector holds no block.
  HostVec<char*> otherExacts;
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
  uint16_t keyLength = 0;  // of lowerName(), NUL not counted
  bool inTable = false;

  // Heads are stored in the order 10, 0, 3, 6, 5, 4, 1, 2, 7, 8, 9.
  static const int kStorageSlot[kNameCategoryCount];
};

#endif
