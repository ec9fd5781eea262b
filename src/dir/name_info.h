// The name record of a path's name table: the letter-case variants of one
// name and the same-name lists (one per category) of the entries that
// carry it.
#ifndef BXKPATH_DIR_NAME_INFO_H
#define BXKPATH_DIR_NAME_INFO_H

#include <stddef.h>
#include <stdint.h>

class PathItemInfo;
class PathView;
class SlabPool;
struct NameOverflow;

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

// One same-name list: items in position order, linked through
// nextSameName/prevSameName.
struct SameNameList {
  PathItemInfo* head = nullptr;
  PathItemInfo* tail = nullptr;
};

class PathNameInfo {
 public:
  // A record is one block: the object, then its lower-cased key and the
  // first exact name (extra bytes). Blocks up to kNameSlotMaxSize bytes
  // come from slab pools, one per multiple of 8 bytes; the library frees
  // records through destroy, which knows the block's size.
  static void* operator new(size_t size, size_t extra) noexcept;
  static void operator delete(void* block);
  static void operator delete(void* block, size_t extra);

  PathNameInfo()
      : soleCategory_(kNoCategory), firstIsKey_(false), hasOverflow_(false), hasSpread_(false) {}
  ~PathNameInfo();
  PathNameInfo(const PathNameInfo&) = delete;
  PathNameInfo& operator=(const PathNameInfo&) = delete;

  // Finds or creates the record of name in the path's table; null when
  // memory runs out.
  static PathNameInfo* findOrCreate(PathView* path, const char* name);
  // The record of name (any letter case), or null. Allocates nothing for
  // names shorter than the stack key buffer.
  static PathNameInfo* lookup(PathView* path, const char* name);

  // First item of the list of category, or null.
  PathItemInfo* head(int category) const {
    if (hasSpread_) return spread()[category].head;
    return category == soleCategory_ ? sole_.head : nullptr;
  }
  // The list of category, or null when no storage for it exists yet (it is
  // then empty).
  SameNameList* existingList(int category) {
    if (hasSpread_) return &spread()[category];
    return category == soleCategory_ ? &sole_ : nullptr;
  }
  // The list of category, made when needed; null when memory runs out.
  SameNameList* listFor(int category);
  // Called when the list of category may have become empty.
  void listEmptied(int category);
  bool allHeadsEmpty() const;
  // Index of exact among the name's letter-case variants, adding a copy
  // when absent; -1 when memory runs out.
  int32_t internExactName(const char* exact);
  // The variant of that index ("" for none); 0 is the first one seen.
  const char* exactName(int32_t index) const {
    if (index == 0) return firstIsKey_ ? lowerName() : lowerName() + keyLength + 1;
    return hasOverflow_ ? otherExactName(index) : "";
  }
  size_t exactNameCount() const;
  // A sentence naming the first broken rule of the record's own upkeep
  // (the overflow block it says it has, the spread lists it says it
  // keeps), or null.
  const char* upkeepProblem() const;

  // Called after an unlink: erases the record from path's table and
  // destroys it once all lists are empty. Holders (search iterators) keep
  // it allocated until they let go, but it leaves the table at once.
  void releaseIfUnused(PathView* path);
  void hold() { ++holdCount; }
  void unhold();
  // Frees a record (its block is as long as its text says).
  static void destroy(PathNameInfo* record);

  // The table key (the lower-cased name) and the first letter-case variant
  // follow the record in its block, each with its NUL; a first variant
  // without capitals is the key itself and is not stored again.
  const char* lowerName() const { return reinterpret_cast<const char*>(this + 1); }

 private:
  size_t blockSize() const;
  // The spread lists (hasSpread_ only).
  SameNameList* spread() const;
  const char* otherExactName(int32_t index) const;
  // The overflow block (see name_overflow.h), made when needed; null when
  // memory runs out.
  NameOverflow* ensureOverflow();

  // Most names are carried by entries of one category only (a file name in
  // one or in many directories): that list lives in the record, and
  // soleCategory_ says whose it is (kNoCategory: none yet). A name whose
  // items fall into a second category keeps all its lists in the spread
  // lists instead, in the record's overflow block.
  SameNameList sole_;

 public:
  uint32_t holdCount = 0;
  uint16_t keyLength = 0;  // of lowerName(), NUL not counted
  bool inTable = false;

 private:
  static constexpr uint8_t kNoCategory = 15;
  uint8_t soleCategory_ : 4;
  uint8_t firstIsKey_ : 1;
  uint8_t hasOverflow_ : 1;  // an overflow block is filed for the record
  uint8_t hasSpread_ : 1;    // and holds the spread lists
};

// The slots of name records of (index + 1) * 8 bytes, or null past the
// last pool (read by the structure checks).
SlabPool* nameSlots(size_t index);

#endif
