// Filing a listing's entries into a directory item: the rules per kind of
// directory, first reads, re-reads (mark and sweep) and conversions.
#include "dir/dir_scan.h"

#include <string.h>

#include "dir/child_index.h"
#include "dir/dir_reader.h"
#include "dir/items.h"
#include "dir/listing_order.h"
#include "dir/path_view.h"
#include "dir/refresh.h"
#include "host/limits.h"

namespace {

// What a directory of each class records.
struct FilingRules {
  bool files;
  bool classDirs;
  bool packageDirs;
  bool privateDir;
  bool subDirs;
  bool filesNeverClassdef;  // private functions are never class definitions
};

FilingRules rulesFor(ItemClass cls) {
  switch (cls) {
    case ItemClass::PackageDir:
      return {true, true, true, true, false, false};
    case ItemClass::ClassDir:
      return {true, false, false, true, false, false};
    case ItemClass::PrivateDir:
      return {true, false, false, false, false, true};
    default:  // path, relative and null directories
      return {true, true, true, true, true, false};
  }
}

// Stops a walk whose directory left the tree (a listener removed it or
// the path while the walk was running).
bool walkMayContinue(PathAllDirItemInfo* dir) {
  return !dir->disposing && dir->path != nullptr && dir->path->valid;
}

// A known entry found again in a new listing keeps its item.
template <typename T>
bool seenAgain(T* item) {
  if (item == nullptr) return false;
  noteSeen(item);
  return true;
}

}  // namespace

void PathAllDirItemInfo::fileEntry(DirReader& reader, bool freeze, ChildIndex* known,
                                   ListingOrder& order) {
  FilingRules rules = rulesFor(itemClass);
  bool confirmed = reader.confirmed != 0;
  switch (reader.kind) {
    case EntryFile: {
      if (!rules.files) return;
      if (known != nullptr) {
        PathFileItemInfo* file = known->findFile(reader.entry);
        if (file != nullptr) {
          noteSeen(file);
          file->classdefState = 0;
          // A listing that only guesses the entry is a file leaves it in
          // doubt again: the name may now be a directory, and the next
          // search asks, as it would of a fresh read's entry.
          if (!confirmed) file->setFlag(kItemConfirmed, false);
          order.kept(ChildFiles, file);
          return;
        }
      }
      if (known == nullptr) {
        if (reader.lastFiledFile != nullptr && strcmp(reader.lastFiledFile, reader.entry) >= 0) {
          dirFlags |= kDirFilesMayRepeat;
        }
        reader.lastFiledFile = reader.entry;
      }
      PathFileItemInfo* file =
          addFile(this, reader.entry, confirmed, rules.filesNeverClassdef ? 2 : reader.attribute);
      if (file != nullptr) order.added(ChildFiles, file);
      if (known != nullptr) known->noteAdded(ChildFiles);
      return;
    }
    case EntryClassDir: {
      if (!rules.classDirs) return;
      PathClassDirItemInfo* cls = known != nullptr ? known->findClassDir(reader.entry) : nullptr;
      if (seenAgain(cls)) {
        order.kept(ChildClassDirs, cls);
        return;
      }
      size_t before = classDirs.size();
      addClassDir(this, reader.entry, freeze, confirmed, order.nextRank());
      if (classDirs.size() > before) order.added(ChildClassDirs, classDirs.back());
      if (known != nullptr) known->noteAdded(ChildClassDirs);
      return;
    }
    case EntryPackageDir: {
      if (!rules.packageDirs) return;
      PathPackageDirItemInfo* package =
          known != nullptr ? known->findPackageDir(reader.entry) : nullptr;
      if (seenAgain(package)) {
        order.kept(ChildPackageDirs, package);
        return;
      }
      size_t before = packageDirs.size();
      addPackageDir(this, reader.entry, freeze, confirmed, order.nextRank());
      if (packageDirs.size() > before) order.added(ChildPackageDirs, packageDirs.back());
      if (known != nullptr) known->noteAdded(ChildPackageDirs);
      return;
    }
    case EntryPrivateDir:
      if (!rules.privateDir) return;
      if (privateDir != nullptr) {
        // One private directory per directory, the first spelling of the
        // name the listing gives: a later one is passed over.
        if (known == nullptr || privateDir->seenRead == readCount) return;
        if (privateDir->isNamed(reader.entry)) {
          seenAgain(privateDir);
          order.kept(kChildKindCount, privateDir);
          return;
        }
        // Another spelling now comes first: it is the one a fresh read
        // files.
        PathPrivateDirItemInfo* gone = privateDir;
        privateDir = nullptr;
        gone->dispose();
        if (!walkMayContinue(this)) return;
      }
      addPrivateDir(this, reader.entry, freeze, confirmed, order.nextRank());
      if (privateDir != nullptr) order.added(kChildKindCount, privateDir);
      return;
    case EntryPlainDir: {
      if (!rules.subDirs) return;
      PathSubDirItemInfo* sub = known != nullptr ? known->findSubDir(reader.entry) : nullptr;
      if (seenAgain(sub)) {
        order.kept(ChildSubDirs, sub);
        return;
      }
      size_t before = subDirs.size();
      addSubDir(this, reader.entry, confirmed);
      if (subDirs.size() > before) order.added(ChildSubDirs, subDirs.back());
      if (known != nullptr) known->noteAdded(ChildSubDirs);
      return;
    }
    default:
      return;  // not filed
  }
}

void PathAllDirItemInfo::populate(DirReader& reader, bool freeze) {
  ListingOrder order(this, false);
  for (bool more = firstEntry(reader); more && walkMayContinue(this); more = nextEntry(reader)) {
    warmAhead(reader);
    fileEntry(reader, freeze, nullptr, order);
  }
  files.shrinkToFit();  // most directories are read once: no room kept for growth
}

void PathAllDirItemInfo::rescan(DirReader& reader, const RefreshRequest& request) {
  ChildIndex known(this);
  retain();  // the walk's bookkeeping refers to the directory to its end
  {
    ListingOrder order(this, true);
    for (bool more = firstEntry(reader); more && walkMayContinue(this); more = nextEntry(reader)) {
      fileEntry(reader, request.freezeAfter != 0, &known, order);
    }
    if (walkMayContinue(this)) order.checkInterleaving();
    sweepChildren(this, &known);
    if (walkMayContinue(this)) order.putInListingOrder();
  }
  releaseRef();
}

// ---- Entry creation.

PathFileItemInfo* addFile(PathAllDirItemInfo* dir, const char* entryName, bool confirmed,
                          uint32_t attribute) {
  char base[kBaseNameBufferSize];
  const char* extension = nullptr;
  if (!PathFileItemInfo::splitEntryName(entryName, base, &extension)) return nullptr;
  PathFileItemInfo* file =
      PathFileItemInfo::create(dir->path, dir, base, extension, confirmed, attribute);
  if (file == nullptr) return nullptr;
  bool extensionLost = extension != nullptr && file->getExtension() == nullptr;
  if (!file->named() || extensionLost || !dir->files.push_back(file)) {
    file->unlinkAndRelease();
    return nullptr;
  }
  dir->childrenChanged();
  return file;
}

void addSubDir(PathAllDirItemInfo* dir, const char* name, bool confirmed) {
  PathSubDirItemInfo* sub = new PathSubDirItemInfo(dir->path, dir, name, confirmed);
  if (sub == nullptr) return;
  if (!sub->named() || !dir->subDirs.push_back(sub)) {
    sub->unlinkAndRelease();
    return;
  }
  dir->childrenChanged();
}

namespace {

// Reads a new special directory, attaches it to dir and announces it.
template <typename T>
void attachSpecialDir(PathAllDirItemInfo* dir, T* child, bool freeze, EntryRank rank,
                      bool (*attach)(PathAllDirItemInfo*, T*)) {
  if (child == nullptr) return;
  if (!child->named()) {  // its name could not be kept: not filed
    child->unlinkAndRelease();
    return;
  }
  ListingOrder::rank(child, rank);
  child->retain();
  initialRead(child, freeze);
  if (!walkMayContinue(dir) || child->disposing || !attach(dir, child)) {
    child->dispose();
  } else if (dir->path->valid) {
    dir->path->notifyListeners(kpEventDirAdded, child);
  }
  child->releaseRef();
}

bool attachPackage(PathAllDirItemInfo* dir, PathPackageDirItemInfo* child) {
  if (!dir->packageDirs.push_back(child)) return false;
  dir->childrenChanged();
  return true;
}

bool attachClass(PathAllDirItemInfo* dir, PathClassDirItemInfo* child) {
  if (!dir->classDirs.push_back(child)) return false;
  dir->childrenChanged();
  return true;
}

bool attachPrivate(PathAllDirItemInfo* dir, PathPrivateDirItemInfo* child) {
  if (dir->privateDir != nullptr) return false;
  dir->privateDir = child;
  return true;
}

}  // namespace

void addPackageDir(PathAllDirItemInfo* dir, const char* name, bool freeze, bool confirmed,
                   EntryRank rank) {
  attachSpecialDir<PathPackageDirItemInfo>(
      dir, new PathPackageDirItemInfo(dir->path, dir, name, confirmed), freeze, rank,
      attachPackage);
}

void addClassDir(PathAllDirItemInfo* dir, const char* name, bool freeze, bool confirmed,
                 EntryRank rank) {
  if (dir->itemClass == ItemClass::ClassDir) return;  // class directories nest no classes
  attachSpecialDir<PathClassDirItemInfo>(
      dir, new PathClassDirItemInfo(dir->path, dir, name, confirmed), freeze, rank, attachClass);
}

void addPrivateDir(PathAllDirItemInfo* dir, const char* name, bool freeze, bool confirmed,
                   EntryRank rank) {
  attachSpecialDir<PathPrivateDirItemInfo>(
      dir, new PathPrivateDirItemInfo(dir->path, dir, name, confirmed), freeze, rank,
      attachPrivate);
}

void initialRead(PathAllDirItemInfo* dir, bool freeze) {
  takeBaseline(dir);
  dir->dirFlags &= ~kDirStampTaken;
  char name[kFullNameBufferSize];
  dir->fullName(name);
  DirReader reader;
  openListing(reader, dir->path, name);
  dir->populate(reader, freeze);
  dir->refreshState = settledState(dir->refreshState == DirNeverRead && freeze, reader);
}

// ---- Mark and sweep.

void markChildren(PathAllDirItemInfo* dir) {
  // Every child now lags one read behind: unseen, without a pass over them.
  ++dir->readCount;
}

void noteSeen(PathItemInfo* item) {
  if (item->parent != nullptr) item->seenRead = item->parent->readCount;
}

namespace {

// Left unseen by the re-read under way (the directory's count is read at
// each test: a listener may have begun another re-read meanwhile).
bool unseen(const PathAllDirItemInfo* dir, const PathItemInfo* item) {
  return item->seenRead != dir->readCount;
}

// Takes the entry at index out when the re-read left it unseen; true then.
template <typename T>
bool sweepEntryAt(PathAllDirItemInfo* dir, HostVec<T*>& items, size_t index) {
  T* item = items[index];
  if (item == nullptr || !unseen(dir, item)) return false;
  items[index] = nullptr;
  item->unlinkAndRelease();
  return true;
}

// Entries leave in one pass: removing an entry calls out to nobody, so
// the vector may be squeezed after the pass. The files the re-read marked
// as seen are passed over without a visit.
template <typename T>
void sweepEntries(PathAllDirItemInfo* dir, HostVec<T*>& items, const ChildIndex* marks) {
  bool removed = false;
  size_t index = 0;
  if (marks != nullptr) {
    size_t span = marks->markedSpan() < items.size() ? marks->markedSpan() : items.size();
    for (index = marks->nextUnmarked(0); index < span; index = marks->nextUnmarked(index + 1)) {
      if (sweepEntryAt(dir, items, index)) removed = true;
    }
    index = span;
  }
  for (; index < items.size(); ++index) {
    if (sweepEntryAt(dir, items, index)) removed = true;
  }
  if (!removed) return;
  items.squeeze(nullptr);
  dir->childrenChanged();
}

// Each unseen directory leaves its vector before it is disposed, so that
// listeners called by the disposal see the vector whole and without holes.
template <typename T>
void sweepDirs(PathAllDirItemInfo* dir, HostVec<T*>& items) {
  for (size_t i = 0; i < items.size();) {
    T* item = items[i];
    if (item == nullptr || !unseen(dir, item)) {
      ++i;
      continue;
    }
    items.erase(i);
    dir->childrenChanged();
    item->dispose();
  }
}

}  // namespace

void sweepChildren(PathAllDirItemInfo* dir, const ChildIndex* known) {
  dir->retain();  // disposals call listeners, which may drop the directory
  sweepEntries(dir, dir->files, known != nullptr && known->marksHold() ? known : nullptr);
  sweepDirs(dir, dir->packageDirs);
  sweepDirs(dir, dir->classDirs);
  sweepEntries(dir, dir->subDirs, static_cast<const ChildIndex*>(nullptr));
  if (dir->privateDir != nullptr && unseen(dir, dir->privateDir)) {
    PathPrivateDirItemInfo* gone = dir->privateDir;
    dir->privateDir = nullptr;
    gone->dispose();
  }
  dir->releaseRef();
}

namespace {

template <typename Visit>
void forEachSpecialDir(PathAllDirItemInfo* dir, Visit visit) {
  for (PathPackageDirItemInfo* package : dir->packageDirs) visit(package);
  for (PathClassDirItemInfo* cls : dir->classDirs) visit(cls);
  if (dir->privateDir != nullptr) visit(dir->privateDir);
}

}  // namespace

void convertFileToSubDir(PathFileItemInfo* file) {
  PathAllDirItemInfo* dir = file->parent;
  if (dir == nullptr || !file->linked()) return;
  char name[kBaseNameBufferSize];
  strncpy(name, file->exactName(), sizeof name - 1);
  name[sizeof name - 1] = '\0';
  file->retain();
  addSubDir(dir, name, true);
  if (file->pathDir() != nullptr) file->pathDir()->resortNewItems();
  long index = dir->files.indexOf(file);
  if (index >= 0) {
    dir->files.erase(static_cast<size_t>(index));
    dir->childrenChanged();
    // The entry now counts among the directory's files no more.
    forEachSpecialDir(dir, [index](PathAllDirItemInfo* special) {
      if (special->filesBefore > static_cast<uint32_t>(index)) --special->filesBefore;
    });
  }
  file->unlinkFromList();
  file->releaseRef();
}
