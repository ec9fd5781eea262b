// Name iterators: the same-name lists of one name, one directory's entries
// of one name, and class constructors.
//
// Path edits can run while a search is open, between find calls and inside
// the host callbacks a find call makes (isDirectory here, isReadable during
// acceptance): listeners, refreshes, removed directories, converted files.
// Every entry an iterator keeps a pointer to (its current entry and its
// saved same-name link) is held with a counted reference, and the name
// record is held too, so nothing they point at is freed under them. An
// entry that has left its tree has no same-name links any more. When the
// saved link turns out to be such an entry, the walk resumes behind the
// entry looked at last, if that one is still in the list (its present
// successor is where the walk stands now); when it has left too, the walk
// of that list ends there and goes on with the next list. Restarting from
// the list head instead would return entries a second time.
#include "dir/dir_scan.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"
#include "search/iterators.h"
#include "search/search.h"

void* NameIteratorImpl::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void NameIteratorImpl::operator delete(void* block) { hostFree(block); }

NameIteratorImpl::NameIteratorImpl(PathMgr* path, const char* searched, bool exactCase)
    : path(path), name(searched), caseFlag(exactCase) {}

NameIteratorImpl::~NameIteratorImpl() = default;

bool NameIteratorImpl::nameMatches(PathItemInfo* entry) const {
  if (compareNames(entry->exactName(), name, caseFlag) != 0) return false;
  return includeCurrentSlot || dirTypeOf(entry->pathDir()) != kpDirCurrent;
}

namespace {

// Where a walk stands after its saved link left the list: behind the entry
// looked at last while that one is still linked, else nowhere.
PathItemInfo* resumePoint(PathItemInfo* saved, const HeldItem& last) {
  if (saved == nullptr || saved->linked()) return saved;
  PathItemInfo* previous = last.get();
  return previous != nullptr && previous->linked() ? previous->nextSameName : nullptr;
}

bool inFileList(PathItemInfo* entry) {
  PathFileItemInfo* file = entry->asFile();
  return file != nullptr && entry->parent != nullptr && entry->parent->files.indexOf(file) >= 0;
}

}  // namespace

PathItemInfo* NameIteratorImpl::confirm(PathItemInfo* entry) {
  current.set(entry);
  if (!entry->isFile() || entry->hasFlag(kItemConfirmed)) return entry;
  char fullName[kFullNameBufferSize];
  fullNameOf(entry, fullName);
  bool isDirectory = path.get()->callIsDirectory(fullName);
  if (entry->linked() && !isDirectory) {
    entry->setFlag(kItemConfirmed, true);
    return entry;
  }
  // A directory after all (replaced by a subdirectory entry of the same
  // name, which a later category can still reach), or an entry that a path
  // edit made during the callback took away: not returned.
  if (entry->linked()) convertFileToSubDir(entry->asFile());
  bool leftFileList = !inFileList(entry);
  current.clear();  // may destroy the entry: it is not looked at again
  if (leftFileList) stepBack();
  return nullptr;
}

// ---- The general same-name walk.

GeneralNameIteratorImpl::GeneralNameIteratorImpl(PathMgr* path, const char* searched, int kind,
                                                 bool exactCase)
    : GeneralNameIteratorImpl(path, searched, PathNameInfo::lookup(path, searched), kind,
                              exactCase) {}

GeneralNameIteratorImpl::GeneralNameIteratorImpl(PathMgr* path, const char* searched,
                                                 PathNameInfo* found, int kind, bool exactCase)
    : NameIteratorImpl(path, searched, exactCase) {
  includeCurrentSlot = kind != SearchKindPathOnly;
  record.set(found);
  if (found == nullptr) return;
  categoryCount = sameNameOrder(kind, &categories);
}

PathItemInfo* GeneralNameIteratorImpl::next(uint32_t nameMask, uint32_t /*dirMask*/) {
  for (;;) {
    PathItemInfo* candidate = resumePoint(nextEntry.get(), current);
    while (candidate == nullptr && nextCategory < categoryCount) {
      int category = categories[nextCategory++];
      if ((nameMask & (1u << category)) == 0) continue;
      candidate = record.get()->head(category);
    }
    if (candidate == nullptr) {
      nextEntry.clear();
      return nullptr;
    }
    current.set(candidate);
    // Saved before the candidate is tested, so that a conversion of the
    // candidate does not cut the walk.
    nextEntry.set(candidate->nextSameName);
    if (!nameMatches(candidate)) continue;
    PathItemInfo* confirmed = confirm(candidate);
    if (confirmed != nullptr) return confirmed;
  }
}

// ---- One directory.

DirScopeNameIteratorImpl::DirScopeNameIteratorImpl(PathMgr* path, const char* searched,
                                                   PathAllDirItemInfo* scope, bool exactCase)
    : DirScopeNameIteratorImpl(path, searched, PathNameInfo::lookup(path, searched), scope,
                               exactCase) {}

DirScopeNameIteratorImpl::DirScopeNameIteratorImpl(PathMgr* path, const char* searched,
                                                   PathNameInfo* found, PathAllDirItemInfo* scope,
                                                   bool exactCase)
    : NameIteratorImpl(path, searched, exactCase), dir(scope) {
  record.set(found);
  category = found != nullptr ? DirCategoryFiles : kDirCategoryExhausted;
}

PathItemInfo* DirScopeNameIteratorImpl::next(uint32_t /*nameMask*/, uint32_t dirMask) {
  while (category < kDirCategoryCount) {
    PathItemInfo* entry = nullptr;
    if ((dirMask & (1u << category)) != 0) entry = dirEntryAt(dir.get(), category, index);
    if (entry == nullptr) {
      ++category;
      index = 0;
      continue;
    }
    ++index;
    if (!nameMatches(entry)) continue;
    PathItemInfo* confirmed = confirm(entry);
    if (confirmed != nullptr) return confirmed;
  }
  return nullptr;
}

// The converted file has left the file list and its followers moved up.
void DirScopeNameIteratorImpl::stepBack() {
  if (index > 0) --index;
}

// ---- Class constructors.

ConstructorNameIteratorImpl::ConstructorNameIteratorImpl(PathMgr* path, const char* searched,
                                                         bool exactCase)
    : ConstructorNameIteratorImpl(path, searched, PathNameInfo::lookup(path, searched), exactCase) {
}

ConstructorNameIteratorImpl::ConstructorNameIteratorImpl(PathMgr* path, const char* searched,
                                                         PathNameInfo* found, bool exactCase)
    : NameIteratorImpl(path, searched, exactCase) {
  record.set(found);
}

PathItemInfo* ConstructorNameIteratorImpl::next(uint32_t nameMask, uint32_t /*dirMask*/) {
  if ((nameMask & (1u << NameCategoryNestedFiles)) == 0) return nullptr;
  for (;;) {
    PathItemInfo* candidate = resumePoint(nextEntry.get(), current);
    if (!started) {
      started = true;
      candidate = record.get() != nullptr ? record.get()->head(NameCategoryNestedFiles) : nullptr;
    }
    if (candidate == nullptr) {
      nextEntry.clear();  // the end, or the list cannot be followed any more
      return nullptr;
    }
    current.set(candidate);
    nextEntry.set(candidate->nextSameName);
    PathAllDirItemInfo* parent = candidate->parent;
    if (parent == nullptr || parent->itemClass != ItemClass::ClassDir) continue;
    if (compareNames(parent->exactName(), name, caseFlag) != 0) continue;
    if (!nameMatches(candidate)) continue;
    PathItemInfo* confirmed = confirm(candidate);
    if (confirmed != nullptr) return confirmed;
  }
}
