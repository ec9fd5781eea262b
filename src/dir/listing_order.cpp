// Children in listing order after a re-read, and the place of a new item
// among the same-name items of its position.
#include "dir/listing_order.h"

#include "dir/items.h"
#include "dir/path_view.h"

ListingOrder::ListingOrder(PathAllDirItemInfo* dir, bool rereading)
    : dir_(dir), path_(dir->path), rereading_(rereading), filesAtStart_(dir->files.size()) {
  if (rereading_ && path_ != nullptr) {
    outerRereading_ = path_->rereading;
    path_->rereading = dir;
  }
}

ListingOrder::~ListingOrder() {
  if (rereading_ && path_ != nullptr) path_->rereading = outerRereading_;
}

void ListingOrder::rank(PathItemInfo* dir, EntryRank rank) {
  PathAllDirItemInfo* special = dir->asAllDir();
  if (special == nullptr) return;
  special->entryRank = rank.entry;
  special->filesBefore = rank.filesBefore;
}

void ListingOrder::filed(int kind, PathItemInfo* child, bool isNew) {
  bool special = kind != ChildFiles && kind != ChildSubDirs;
  if (special && !isNew && rereading_) {
    const PathAllDirItemInfo* dir = static_cast<const PathAllDirItemInfo*>(child);
    if (!keptDirs_.push_back(KeptDir{dir->entryRank, dir->filesBefore, keptFiles_})) {
      interleavingMoved_ = true;  // unknown: taken as moved
    }
  }
  if (kind == ChildFiles && !isNew) ++keptFiles_;
  if (special) rank(child, next_);
  if (kind < kChildKindCount && rereading_ &&
      !walk_[kind].push_back(reinterpret_cast<uintptr_t>(child) | (isNew ? 1u : 0u))) {
    walkLost_ = true;
  }
  ++next_.entry;
  if (kind == ChildFiles) ++next_.filesBefore;
}

template <typename T>
bool ListingOrder::follow(HostVec<T*>& items, int kind, bool* moved) {
  const HostVec<uintptr_t>& walk = walk_[kind];
  size_t size = items.size();
  if (walk.size() != size) return false;
  // The sweep leaves the kept children first, in their old order, and the
  // new ones behind them in listing order; anything else is not this
  // walk's doing.
  size_t keptCount = 0;
  for (size_t i = 0; i < size; ++i) keptCount += (walk[i] & 1u) == 0 ? 1 : 0;
  bool keptInOrder = true;
  for (size_t i = 0, kept = 0, added = keptCount; i < size; ++i) {
    T* child = reinterpret_cast<T*>(walk[i] & ~uintptr_t{1});
    if ((walk[i] & 1u) != 0) {
      if (items[added++] != child) return false;
    } else if (items[kept++] != child) {
      keptInOrder = false;
    }
  }
  // Every child the walk found again was marked seen, and the sweep took
  // out every unseen one: with the sizes equal and the new ones in place,
  // the kept ones are the same children, in another order at most.
  bool changed = false;
  for (size_t i = 0; i < size; ++i) {
    T* child = reinterpret_cast<T*>(walk[i] & ~uintptr_t{1});
    if (items[i] != child) {
      items[i] = child;
      changed = true;
    }
  }
  if (!keptInOrder) *moved = true;
  return changed;
}

void ListingOrder::checkInterleaving() {
  if (!rereading_ || interleavingMoved_) return;
  // The walk only appends; fewer files than it began with means something
  // else edited the directory meanwhile (a listener): all is placed anew.
  if (dir_->files.size() < filesAtStart_) {
    interleavingMoved_ = true;
    return;
  }
  // Kept special directories in the old order, and before each as many
  // kept files as the old listing had before it.
  uint32_t seenFiles = 0;
  size_t file = 0;
  for (size_t i = 0; i < keptDirs_.size(); ++i) {
    const KeptDir& kept = keptDirs_[i];
    if ((i > 0 && kept.oldEntry <= keptDirs_[i - 1].oldEntry) ||
        kept.oldFilesBefore > filesAtStart_ || kept.oldFilesBefore < file) {
      interleavingMoved_ = true;
      return;
    }
    for (; file < kept.oldFilesBefore; ++file) {
      const PathFileItemInfo* old = dir_->files[file];
      if (old != nullptr && old->seenRead == dir_->readCount) ++seenFiles;
    }
    if (seenFiles != kept.keptFilesBefore) {
      interleavingMoved_ = true;
      return;
    }
  }
}

void ListingOrder::putInListingOrder() {
  if (walkLost_) return;
  bool moved = false;
  bool changed = follow(dir_->files, ChildFiles, &moved);
  changed |= follow(dir_->subDirs, ChildSubDirs, &moved);
  changed |= follow(dir_->packageDirs, ChildPackageDirs, &moved);
  changed |= follow(dir_->classDirs, ChildClassDirs, &moved);
  if (changed) dir_->childrenChanged();
  if (moved || interleavingMoved_) relinkTree(dir_);
}

// ---- Same-name order.

namespace {

bool isAncestorOrSelf(const PathItemInfo* ancestor, const PathItemInfo* item) {
  for (const PathItemInfo* it = item; it != nullptr; it = it->parent) {
    if (it == ancestor) return true;
  }
  return false;
}

long indexIn(const HostVec<PathFileItemInfo*>& files, const PathItemInfo* file) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i] == file) return static_cast<long>(i);
  }
  return -1;
}

// Whether item, which does not lie under dir, comes after dir's whole
// subtree in the walk of a fresh read of their tree.
bool laterThanSubtree(const PathItemInfo* item, const PathAllDirItemInfo* dir) {
  if (isAncestorOrSelf(item, dir)) return false;
  // The lowest common ancestor: the first parent of item's chain that is
  // an ancestor of dir; itemSide and dirSide are its children towards
  // each (trees are shallow: names are at most a few hundred levels).
  const PathItemInfo* itemSide = item;
  while (itemSide->parent != nullptr && !isAncestorOrSelf(itemSide->parent, dir)) {
    itemSide = itemSide->parent;
  }
  const PathAllDirItemInfo* common = itemSide->parent;
  if (common == nullptr) return false;  // different trees: no order between them
  const PathItemInfo* dirSide = dir;
  while (dirSide->parent != common) dirSide = dirSide->parent;
  const PathAllDirItemInfo* dirChild = static_cast<const PathAllDirItemInfo*>(dirSide);
  if (itemSide->isAllDir()) {
    return static_cast<const PathAllDirItemInfo*>(itemSide)->entryRank > dirChild->entryRank;
  }
  if (itemSide->isFile()) {
    long index = indexIn(common->files, itemSide);
    return index >= 0 && static_cast<uint32_t>(index) >= dirChild->filesBefore;
  }
  return false;  // plain subdirectories sit in path directories only
}

}  // namespace

bool madeLaterInFreshRead(const PathItemInfo* item, const PathItemInfo* filed,
                          const PathAllDirItemInfo* rereading) {
  if (item == rereading) return false;
  const PathItemInfo* itemTop = item;
  while (itemTop != nullptr && itemTop->parent != rereading) itemTop = itemTop->parent;
  if (itemTop == nullptr) return laterThanSubtree(item, rereading);
  const PathItemInfo* filedTop = filed;
  while (filedTop->parent != rereading) filedTop = filedTop->parent;
  // Under the same new child: made earlier by its first read. Under
  // another child: after it exactly when the walk has not reached that
  // child yet.
  if (itemTop == filedTop) return false;
  return itemTop->seenRead != rereading->readCount;
}

// ---- Relinking a tree.

namespace {

// The items of dir's tree below dir in the order a fresh read makes them:
// each directory's entries in listing order (a file before a special
// directory when fewer files than its filesBefore precede it), every
// special directory followed by its own tree. Plain subdirectories share
// no list with the other kinds and hold nothing: they come first.
bool collectTree(PathAllDirItemInfo* dir, HostVec<PathItemInfo*>& out) {
  for (PathSubDirItemInfo* sub : dir->subDirs) {
    if (!out.push_back(sub)) return false;
  }
  size_t file = 0;
  size_t package = 0;
  size_t cls = 0;
  bool privateDone = dir->privateDir == nullptr;
  for (;;) {
    // The next special directory in listing order.
    PathAllDirItemInfo* next = nullptr;
    if (package < dir->packageDirs.size()) next = dir->packageDirs[package];
    if (cls < dir->classDirs.size() &&
        (next == nullptr || dir->classDirs[cls]->entryRank < next->entryRank)) {
      next = dir->classDirs[cls];
    }
    if (!privateDone && (next == nullptr || dir->privateDir->entryRank < next->entryRank)) {
      next = dir->privateDir;
    }
    size_t filesBefore = next != nullptr ? next->filesBefore : dir->files.size();
    for (; file < dir->files.size() && file < filesBefore; ++file) {
      if (!out.push_back(dir->files[file])) return false;
    }
    if (next == nullptr) return true;
    if (next == dir->privateDir) {
      privateDone = true;
    } else if (package < dir->packageDirs.size() && next == dir->packageDirs[package]) {
      ++package;
    } else {
      ++cls;
    }
    if (!out.push_back(next) || !collectTree(next, out)) return false;
  }
}

}  // namespace

void relinkTree(PathAllDirItemInfo* dir) {
  HostVec<PathItemInfo*> items;
  if (!collectTree(dir, items)) return;  // out of memory: the lists stay as they are
  // All out first, then back one by one in the order of a fresh read:
  // each goes ahead of the items of the tree already back, which are
  // exactly those a fresh read makes before it.
  HostVec<bool> lifted;
  if (!lifted.reserve(items.size())) return;
  for (PathItemInfo* item : items) lifted.push_back(item->liftFromList());
  for (size_t i = 0; i < items.size(); ++i) {
    if (lifted[i]) items[i]->putBackInList();
  }
}
