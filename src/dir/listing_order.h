// What a re-read files goes where a fresh read of the same listing would
// put it. A fresh read walks a listing once, in its order, reading each new
// class, package and private directory at once, and links every item it
// makes at the head of the items of its position in its same-name list: the
// child vectors come out in listing order, and among items of one position
// the one made last comes first. A re-read keeps the items it knows, so it
// places what it adds by the same two rules: in the vectors by listing
// order, and in the same-name lists ahead of exactly the items a fresh walk
// would have made after it.
#ifndef BXKPATH_DIR_LISTING_ORDER_H
#define BXKPATH_DIR_LISTING_ORDER_H

#include <stddef.h>
#include <stdint.h>

#include "dir/child_index.h"
#include "host/host_vec.h"

class PathAllDirItemInfo;
class PathItemInfo;
class PathView;

// Where a listing put a class, package or private directory among its
// parent's filed entries: its rank, and how many files came before it.
struct EntryRank {
  uint32_t entry = 0;
  uint32_t filesBefore = 0;
};

// The bookkeeping of one walk over one directory's listing. A re-read's
// walk (rereading) also becomes the path's re-read under way, which new
// items consult for their place in their same-name lists, until the walk
// ends.
class ListingOrder {
 public:
  ListingOrder(PathAllDirItemInfo* dir, bool rereading);
  ListingOrder(const ListingOrder&) = delete;
  ListingOrder& operator=(const ListingOrder&) = delete;
  ~ListingOrder();

  // The rank the next filed entry takes.
  EntryRank nextRank() const { return next_; }
  // A known child was found again by the listing (kind kChildKindCount:
  // the private directory).
  void kept(int kind, PathItemInfo* child) { filed(kind, child, false); }
  // A new child was filed.
  void added(int kind, PathItemInfo* child) { filed(kind, child, true); }
  // Gives a class, package or private directory its rank.
  static void rank(PathItemInfo* dir, EntryRank rank);
  // Before the sweep: notes whether the listing moved kept files and kept
  // special directories relative to each other (their same-name order
  // then needs more than the places the walk gave new items).
  void checkInterleaving();
  // After the sweep: puts the children in the order of the listing. When
  // the listing also moved children it kept (a host whose order changes
  // between reads), every item of the directory's tree takes its place in
  // its same-name list again. Nothing moves when anything but this walk
  // edited the vectors meanwhile.
  void putInListingOrder();

 private:
  void filed(int kind, PathItemInfo* child, bool isNew);
  // A kept special directory's place in the last listing against this
  // one: the old rank and files before it, and the kept files this walk
  // had found when it reached it.
  struct KeptDir {
    uint32_t oldEntry;
    uint32_t oldFilesBefore;
    uint32_t keptFilesBefore;
  };
  // Makes one vector the walk's sequence; true when it moved a kept child.
  template <typename T>
  bool follow(HostVec<T*>& items, int kind, bool* moved);

  PathAllDirItemInfo* dir_;
  PathView* path_;
  bool rereading_;
  PathAllDirItemInfo* outerRereading_ = nullptr;
  EntryRank next_;
  // A re-read's children of each kind in listing order, a new child's
  // pointer with its lowest bit set.
  HostVec<uintptr_t> walk_[kChildKindCount];
  bool walkLost_ = false;  // a child could not be recorded
  HostVec<KeptDir> keptDirs_;
  uint32_t keptFiles_ = 0;
  size_t filesAtStart_ = 0;
  bool interleavingMoved_ = false;
};

// Puts every item of dir's tree back in its same-name list at the place a
// fresh read of the tree's listings would give it.
void relinkTree(PathAllDirItemInfo* dir);

// Whether a fresh read of the path directory would make `item` after the
// item `filed`, which the re-read of `rereading` files now (filed lies in
// its tree). Both have one position.
bool madeLaterInFreshRead(const PathItemInfo* item, const PathItemInfo* filed,
                          const PathAllDirItemInfo* rereading);

#endif
