// Open-addressing tables over a directory's child vectors, keyed by the
// entry name a listing gives each child.
#include "dir/child_index.h"

#include <string.h>

#include "dir/items.h"
#include "host/host.h"
#include "host/limits.h"

namespace {

uint64_t examined = 0;

// FNV-1a, continued over several pieces of one key.
uint32_t hashBytes(uint32_t hash, const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    hash ^= *p;
    hash *= 16777619u;
  }
  return hash;
}

constexpr uint32_t kHashStart = 2166136261u;

uint32_t finish(uint32_t hash) {
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  return hash;
}

uint32_t hashName(const char* name) { return finish(hashBytes(kHashStart, name ? name : "")); }

// A file's key is its entry name: the exact name, then '.' and the
// extension when it has one.
uint32_t hashFile(PathFileItemInfo* file) {
  uint32_t hash = hashBytes(kHashStart, file->exactName());
  const char* extension = file->getExtension();
  if (extension != nullptr) hash = hashBytes(hashBytes(hash, "."), extension);
  return finish(hash);
}

template <typename T>
PathItemInfo* childAt(HostVec<T*>& items, size_t index) {
  return index < items.size() ? items[index] : nullptr;
}

}  // namespace

uint64_t ChildIndex::examinedCount() { return examined; }

ChildIndex::ChildIndex(PathAllDirItemInfo* dir) : dir_(dir) {
  seenEdits_ = dir->childEdits;
  readCount_ = dir->readCount;
  for (int kind = 0; kind < kChildKindCount; ++kind) counts_[kind] = sizeOf(ChildKind(kind));
  size_t files = dir->files.size();
  if (files >= kSeenMarksMinFiles) {
    // Without the marks (no memory) the sweep visits every file instead.
    seen_ = static_cast<uint64_t*>(
        hostCallocChecked((files + kMarkBits - 1) / kMarkBits, sizeof(uint64_t)));
    if (seen_ != nullptr) {
      seenSpan_ = files;
      marksValid_ = true;
    }
  }
}

void ChildIndex::sync() {
  if (dir_->childEdits == seenEdits_) return;
  for (Table& table : tables_) table.usable = false;
  marksValid_ = false;  // positions may have moved
  seenEdits_ = dir_->childEdits;
  for (int kind = 0; kind < kChildKindCount; ++kind) counts_[kind] = sizeOf(ChildKind(kind));
}

ChildIndex::~ChildIndex() {
  for (Table& table : tables_) release(table);
  hostFree(seen_);
}

bool ChildIndex::marksHold() const {
  return marksValid_ && dir_->childEdits == seenEdits_ && dir_->readCount == readCount_;
}

size_t ChildIndex::nextUnmarked(size_t from) const {
  for (size_t index = from; index < seenSpan_;) {
    uint64_t word = seen_[index / kMarkBits] >> (index % kMarkBits);
    size_t inWord = kMarkBits - index % kMarkBits;
    if (word == ~uint64_t{0} >> (kMarkBits - inWord)) {
      index += inWord;  // the rest of this word is marked
      continue;
    }
    while ((word & 1u) != 0) {
      word >>= 1;
      ++index;
    }
    return index < seenSpan_ ? index : seenSpan_;
  }
  return seenSpan_;
}

void ChildIndex::release(Table& table) {
  hostFree(table.slots);
  hostFree(table.hashes);
  table = Table();
}

size_t ChildIndex::sizeOf(ChildKind kind) const {
  switch (kind) {
    case ChildFiles:
      return dir_->files.size();
    case ChildSubDirs:
      return dir_->subDirs.size();
    case ChildPackageDirs:
      return dir_->packageDirs.size();
    default:
      return dir_->classDirs.size();
  }
}

bool ChildIndex::matches(ChildKind kind, size_t index, const char* name) const {
  ++examined;
  PathItemInfo* item = nullptr;
  switch (kind) {
    case ChildFiles:
      item = childAt(dir_->files, index);
      return item != nullptr && item->isNamed(name);
    case ChildSubDirs:
      item = childAt(dir_->subDirs, index);
      break;
    case ChildPackageDirs:
      item = childAt(dir_->packageDirs, index);
      break;
    default:
      item = childAt(dir_->classDirs, index);
      break;
  }
  return item != nullptr && strcmp(item->exactName(), name ? name : "") == 0;
}

const char* ChildIndex::keyOf(ChildKind kind, size_t index, uint32_t* hash) const {
  PathItemInfo* item = nullptr;
  switch (kind) {
    case ChildFiles: {
      PathFileItemInfo* file = dir_->files[index];
      if (file == nullptr) return nullptr;
      *hash = hashFile(file);
      return file->exactName();
    }
    case ChildSubDirs:
      item = dir_->subDirs[index];
      break;
    case ChildPackageDirs:
      item = dir_->packageDirs[index];
      break;
    default:
      item = dir_->classDirs[index];
      break;
  }
  if (item == nullptr) return nullptr;
  *hash = hashName(item->exactName());
  return item->exactName();
}

void ChildIndex::insert(Table& table, uint32_t hash, size_t index) {
  size_t slot = hash & table.mask;
  while (table.slots[slot] != 0) slot = (slot + 1) & table.mask;
  table.slots[slot] = static_cast<uint32_t>(index + 1);
  table.hashes[slot] = hash;
}

bool ChildIndex::build(Table& table, ChildKind kind) {
  release(table);
  size_t count = sizeOf(kind);
  if (count >= UINT32_MAX / 4) return false;
  size_t slots = kChildTableMinSlots;
  while (slots < count * 2) slots *= 2;
  table.slots = static_cast<uint32_t*>(hostCallocChecked(slots, sizeof(uint32_t)));
  table.hashes = static_cast<uint32_t*>(hostCallocChecked(slots, sizeof(uint32_t)));
  if (table.slots == nullptr || table.hashes == nullptr) {
    release(table);  // the lookups scan the vector instead
    return false;
  }
  table.mask = slots - 1;
  for (size_t i = 0; i < count; ++i) {
    uint32_t hash = 0;
    if (keyOf(kind, i, &hash) != nullptr) insert(table, hash, i);
  }
  table.usable = true;
  return true;
}

bool ChildIndex::ensureCurrent(Table& table, ChildKind kind) {
  sync();
  if (table.usable) return true;
  if (sizeOf(kind) < kChildIndexMinSize) {
    release(table);
    return false;
  }
  return build(table, kind);
}

long ChildIndex::find(ChildKind kind, const char* name) {
  Table& table = tables_[kind];
  if (!ensureCurrent(table, kind)) {
    size_t count = sizeOf(kind);
    for (size_t i = 0; i < count; ++i) {
      if (matches(kind, i, name)) return static_cast<long>(i);
    }
    return -1;
  }
  uint32_t hash = hashName(name);
  for (size_t slot = hash & table.mask; table.slots[slot] != 0; slot = (slot + 1) & table.mask) {
    if (table.hashes[slot] != hash) continue;
    size_t index = table.slots[slot] - 1;
    if (matches(kind, index, name)) return static_cast<long>(index);
  }
  return -1;
}

void ChildIndex::noteAdded(ChildKind kind) {
  size_t count = sizeOf(kind);
  if (dir_->childEdits != seenEdits_ + 1 || count != counts_[kind] + 1) {
    marksValid_ = marksValid_ && dir_->childEdits == seenEdits_;  // nothing was edited
    return;                                                       // sync() resets the tables
  }
  // The one edit since the index was current is this append.
  seenEdits_ = dir_->childEdits;
  counts_[kind] = count;
  Table& table = tables_[kind];
  if (!table.usable) return;
  uint32_t hash = 0;
  if (count > (table.mask + 1) / 2) {
    table.usable = false;  // rebuilt larger at its next use
  } else if (keyOf(kind, count - 1, &hash) != nullptr) {
    insert(table, hash, count - 1);
  }
}

ChildIndex::Namesake ChildIndex::findNamesake(const char* entryName, PathFileItemInfo** found) {
  char base[kBaseNameBufferSize];
  const char* extension = nullptr;
  // A base name over the limit is never filed.
  if (!PathFileItemInfo::splitEntryName(entryName, base, &extension)) return Namesake::Absent;
  PathNameInfo* record = PathNameInfo::lookup(dir_->path, base);
  if (record == nullptr) return Namesake::Absent;
  if (fileCategory_ < 0) {
    // Every file of one directory falls into the same category.
    for (PathFileItemInfo* file : dir_->files) {
      if (file != nullptr) {
        fileCategory_ = file->nameCategory();
        break;
      }
    }
    if (fileCategory_ < 0) return Namesake::Absent;  // the directory has no file
  }
  size_t walked = 0;
  for (PathItemInfo* item = record->head(fileCategory_); item != nullptr;
       item = item->nextSameName) {
    if (++walked > kNamesakeWalkLimit) return Namesake::Unknown;
    if (item->parent != dir_) continue;
    ++examined;
    if (item->isNamed(entryName)) {
      *found = static_cast<PathFileItemInfo*>(item);
      return Namesake::Found;
    }
  }
  return Namesake::Absent;
}

long ChildIndex::indexNearCursor(const PathFileItemInfo* file, bool* ahead) const {
  const HostVec<PathFileItemInfo*>& files = dir_->files;
  size_t count = files.size();
  size_t end = count - fileCursor_ > kCursorScanLimit ? fileCursor_ + kCursorScanLimit : count;
  *ahead = true;
  for (size_t i = fileCursor_; i < end; ++i) {
    if (files[i] == file) return static_cast<long>(i);
  }
  // Files found since the first read were appended out of listing order.
  *ahead = false;
  size_t tail = count - end > kCursorScanLimit ? count - kCursorScanLimit : end;
  for (size_t i = tail; i < count; ++i) {
    if (files[i] == file) return static_cast<long>(i);
  }
  return -1;
}

void ChildIndex::prefetchAfter(size_t index) const {
  const HostVec<PathFileItemInfo*>& files = dir_->files;
  if (index + kPrefetchItemsAhead < files.size()) {
    const char* item = reinterpret_cast<const char*>(files[index + kPrefetchItemsAhead]);
    if (item != nullptr) {
      __builtin_prefetch(item);
      __builtin_prefetch(item + sizeof(PathFileItemInfo) - 1);
    }
  }
  if (index + kPrefetchNamesAhead < files.size()) {
    const PathFileItemInfo* file = files[index + kPrefetchNamesAhead];
    const char* record = file != nullptr ? reinterpret_cast<const char*>(file->nameInfo) : nullptr;
    if (record != nullptr) {
      __builtin_prefetch(record);
      __builtin_prefetch(record + sizeof(PathNameInfo));  // the name follows the record
    }
  }
}

PathFileItemInfo* ChildIndex::findFile(const char* entryName) {
  const char* name = entryName ? entryName : "";
  if ((dir_->dirFlags & kDirFilesMayRepeat) == 0) {
    // Each name is carried by one file at most, so the file found here is
    // the one the index would give.
    if (fileCursor_ < dir_->files.size() && matches(ChildFiles, fileCursor_, name)) {
      prefetchAfter(fileCursor_);
      markSeen(fileCursor_);
      return dir_->files[fileCursor_++];
    }
    PathFileItemInfo* file = nullptr;
    Namesake namesake = findNamesake(name, &file);
    if (namesake == Namesake::Absent) return nullptr;
    if (namesake == Namesake::Found) {
      bool ahead = false;
      long at = indexNearCursor(file, &ahead);
      if (at >= 0) {
        markSeen(static_cast<size_t>(at));
        // Files were left out of the listing: the cursor skips them. A
        // file at the end was filed later than the ones the cursor is at.
        if (ahead) fileCursor_ = static_cast<size_t>(at) + 1;
        return file;
      }
    }
  }
  long i = find(ChildFiles, name);
  if (i < 0) return nullptr;
  markSeen(static_cast<size_t>(i));
  fileCursor_ = static_cast<size_t>(i) + 1;
  return dir_->files[static_cast<size_t>(i)];
}

PathSubDirItemInfo* ChildIndex::findSubDir(const char* name) {
  long i = find(ChildSubDirs, name);
  return i < 0 ? nullptr : dir_->subDirs[static_cast<size_t>(i)];
}

PathPackageDirItemInfo* ChildIndex::findPackageDir(const char* name) {
  long i = find(ChildPackageDirs, name);
  return i < 0 ? nullptr : dir_->packageDirs[static_cast<size_t>(i)];
}

PathClassDirItemInfo* ChildIndex::findClassDir(const char* name) {
  long i = find(ChildClassDirs, name);
  return i < 0 ? nullptr : dir_->classDirs[static_cast<size_t>(i)];
}
