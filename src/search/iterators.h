// The iterators behind searches: directory iterators walk directory items
// and hand back every entry of the selected categories; name iterators walk
// the same-name lists of one name (or one directory) and hand back the
// entries that carry the searched name, each file entry confirmed.
#ifndef BXKPATH_SEARCH_ITERATORS_H
#define BXKPATH_SEARCH_ITERATORS_H

#include <stddef.h>
#include <stdint.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/name_info.h"
#include "host/host_vec.h"
#include "search/search.h"

// Entry categories of one directory item, in visiting order. A directory
// category mask has bit n set to select category n.
enum DirCategory : int {
  DirCategoryFiles = 0,
  DirCategoryPackages = 1,
  DirCategoryClasses = 2,
  DirCategoryPrivate = 3,
  DirCategorySubdirs = 4,
};
constexpr int kDirCategoryCount = 5;
constexpr int kDirCategoryExhausted = 5;

// The entry at index of a category of dir, or null past its end (a null
// slot reads as the end too). The private directory exists at index 0 only.
PathItemInfo* dirEntryAt(PathAllDirItemInfo* dir, int category, uint32_t index);

// A counted hold on an item: the item stays allocated while it is held,
// even after a path edit has taken it out of its tree.
class HeldItem {
 public:
  HeldItem() = default;
  ~HeldItem() { set(nullptr); }
  HeldItem(const HeldItem&) = delete;
  HeldItem& operator=(const HeldItem&) = delete;
  void set(PathItemInfo* item) {
    if (item != nullptr) item->retain();
    PathItemInfo* old = item_;
    item_ = item;
    if (old != nullptr) old->releaseRef();
  }
  void clear() { set(nullptr); }
  PathItemInfo* get() const { return item_; }

 private:
  PathItemInfo* item_ = nullptr;
};

// A hold on a name record: it stays allocated after it leaves the table.
class HeldRecord {
 public:
  HeldRecord() = default;
  ~HeldRecord() { set(nullptr); }
  HeldRecord(const HeldRecord&) = delete;
  HeldRecord& operator=(const HeldRecord&) = delete;
  void set(PathNameInfo* record) {
    if (record != nullptr) record->hold();
    PathNameInfo* old = record_;
    record_ = record;
    if (old != nullptr) old->unhold();
  }
  PathNameInfo* get() const { return record_; }

 private:
  PathNameInfo* record_ = nullptr;
};

// ---- Directory iterators.

class PathItemIteratorImpl {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  PathItemIteratorImpl() = default;
  PathItemIteratorImpl(const PathItemIteratorImpl&) = delete;
  PathItemIteratorImpl& operator=(const PathItemIteratorImpl&) = delete;

  // The next entry of a category selected by mask, or null when exhausted.
  virtual PathItemInfo* next(uint32_t mask) = 0;
  virtual ~PathItemIteratorImpl();

  void retain() { ++refCount; }
  void release() {
    if (--refCount == 0) delete this;
  }

  int32_t refCount = 1;  // the factory's reference
};

// One directory's entries, category by category.
class SpecificDirIteratorImpl : public PathItemIteratorImpl {
 public:
  // A null directory gives an exhausted walker.
  explicit SpecificDirIteratorImpl(PathAllDirItemInfo* dir);
  PathItemInfo* next(uint32_t mask) override;
  // Walks dir from its first category on.
  void restart(PathAllDirItemInfo* dir);

  kpDir dir;
  uint32_t index = 0;
  int32_t category = kDirCategoryExhausted;
};

// Every directory of the path, from a start position on.
class PathDirIteratorImpl : public PathItemIteratorImpl {
 public:
  PathDirIteratorImpl(PathMgr* path, int32_t start);
  PathItemInfo* next(uint32_t mask) override;

  kpPath path;
  int32_t nextPosition;
  SpecificDirIteratorImpl walker{nullptr};
};

// The private subdirectory of every path directory up to the list length
// seen at creation.
class PrivateDirIteratorImpl : public PathItemIteratorImpl {
 public:
  PrivateDirIteratorImpl(PathMgr* path, int32_t start);
  PathItemInfo* next(uint32_t mask) override;

  kpPath path;
  int32_t nextPosition;
  int32_t endPosition;
  SpecificDirIteratorImpl walker{nullptr};
};

// The @Class directories of every path directory up to the list length
// seen at creation.
class MethodDirIteratorImpl : public PathItemIteratorImpl {
 public:
  MethodDirIteratorImpl(PathMgr* path, int32_t start);
  PathItemInfo* next(uint32_t mask) override;

  kpPath path;
  int32_t position;
  int32_t endPosition;
  uint32_t classIndex = 0;
  SpecificDirIteratorImpl walker{nullptr};
};

// The constructor file of every @Class directory of every path directory.
class ConstructorIteratorImpl : public PathItemIteratorImpl {
 public:
  ConstructorIteratorImpl(PathMgr* path, bool caseFlag);
  PathItemInfo* next(uint32_t mask) override;

  kpPath path;
  bool caseFlag;
  int32_t position = 0;
  uint32_t classIndex = 0;
};

// ---- Name iterators.

class NameIteratorImpl {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // name is not copied: it points into the owning search's name buffer.
  NameIteratorImpl(PathMgr* path, const char* name, bool caseFlag);
  NameIteratorImpl(const NameIteratorImpl&) = delete;
  NameIteratorImpl& operator=(const NameIteratorImpl&) = delete;

  // The next matching, confirmed entry, or null when exhausted.
  virtual PathItemInfo* next(uint32_t nameMask, uint32_t dirMask) = 0;
  virtual ~NameIteratorImpl();
  // Called after the current entry left its directory's file list.
  virtual void stepBack() {}

  void retain() { ++refCount; }
  // The last reference destroys the iterator; one built in place (inPlace)
  // leaves its storage to whoever provided it.
  void release() {
    if (--refCount != 0) return;
    if (inPlace) {
      this->~NameIteratorImpl();
    } else {
      delete this;
    }
  }

  int32_t refCount = 1;
  // Built in storage that belongs to a search (see kpNameSearchContextI):
  // the search holds the only reference, and the iterator must not outlive
  // the search, so nothing else retains it.
  bool inPlace = false;
  kpPath path;
  bool includeCurrentSlot = true;
  const char* name;
  bool caseFlag;
  HeldItem current;

 protected:
  // The entry carries the name (and, without the current slot, does not
  // lie under the directory at position 0).
  bool nameMatches(PathItemInfo* entry) const;
  // Makes entry the current entry and confirms a file entry the listing
  // was not sure about. Returns the entry, or null when it turned out to be
  // a directory (it is converted) or left the path meanwhile.
  PathItemInfo* confirm(PathItemInfo* entry);
};

// Each name iterator is made either from the name alone (it looks the name
// up) or from the name and the record a lookup of it gave (null when none),
// which is what a search passes after its own lookup.

// The order in which a search of that kind walks a name's same-name lists
// (categories); 0 and null for kinds that walk none.
inline constexpr int kAllNameOrder[] = {
    NameCategoryTopFiles,      NameCategoryNestedFiles,    NameCategoryPrivateFiles,
    NameCategoryTopSubdirs,    NameCategoryTopPackages,    NameCategoryTopClasses,
    NameCategoryNestedSubdirs, NameCategoryNestedPackages, NameCategoryNestedClasses,
    NameCategoryPathDirs,      NameCategoryPrivateDirs};
inline constexpr int kVisibleNameOrder[] = {NameCategoryTopFiles, NameCategoryPathDirs,
                                            NameCategoryTopSubdirs, NameCategoryTopPackages,
                                            NameCategoryTopClasses};
inline constexpr int kMethodNameOrder[] = {NameCategoryNestedFiles, NameCategoryTopClasses};
inline int sameNameOrder(int kind, const int** order) {
  switch (kind) {
    case SearchKindAll:
    case SearchKindPathOnly:
      *order = kAllNameOrder;
      return static_cast<int>(sizeof kAllNameOrder / sizeof kAllNameOrder[0]);
    case SearchKindVisible:
      *order = kVisibleNameOrder;
      return static_cast<int>(sizeof kVisibleNameOrder / sizeof kVisibleNameOrder[0]);
    case SearchKindMethod:
      *order = kMethodNameOrder;
      return static_cast<int>(sizeof kMethodNameOrder / sizeof kMethodNameOrder[0]);
    default:
      *order = nullptr;
      return 0;
  }
}

// The same-name lists of the record, in an order fixed by the search kind.
class GeneralNameIteratorImpl : public NameIteratorImpl {
 public:
  GeneralNameIteratorImpl(PathMgr* path, const char* name, int kind, bool caseFlag);
  GeneralNameIteratorImpl(PathMgr* path, const char* name, PathNameInfo* record, int kind,
                          bool caseFlag);
  PathItemInfo* next(uint32_t nameMask, uint32_t dirMask) override;

  HeldItem nextEntry;  // the saved same-name link
  HeldRecord record;
  const int* categories = nullptr;  // the kind's fixed order
  int categoryCount = 0;
  int nextCategory = 0;
};

// One directory's entries that carry the name.
class DirScopeNameIteratorImpl : public NameIteratorImpl {
 public:
  DirScopeNameIteratorImpl(PathMgr* path, const char* name, PathAllDirItemInfo* dir, bool caseFlag);
  DirScopeNameIteratorImpl(PathMgr* path, const char* name, PathNameInfo* record,
                           PathAllDirItemInfo* dir, bool caseFlag);
  PathItemInfo* next(uint32_t nameMask, uint32_t dirMask) override;
  void stepBack() override;

  HeldRecord record;
  kpDir dir;
  uint32_t index = 0;
  int32_t category;
};

// Class constructors: files N.* inside class directories @N.
class ConstructorNameIteratorImpl : public NameIteratorImpl {
 public:
  ConstructorNameIteratorImpl(PathMgr* path, const char* name, bool caseFlag);
  ConstructorNameIteratorImpl(PathMgr* path, const char* name, PathNameInfo* record, bool caseFlag);
  PathItemInfo* next(uint32_t nameMask, uint32_t dirMask) override;

  HeldItem nextEntry;
  HeldRecord record;
  bool started = false;
};

#endif
