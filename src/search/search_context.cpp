// Search handles: construction, the iterators each kind assembles, the
// find-next loop and its operations, and the directory-entry lister.
#include "search/search_context.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include <new>

#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"

// Builds searches and steps them through the items of a path. The base class owns the name and
// extension copies, the current item and the find-next loop; its two derived classes supply the
// iterators, one for listing everything and one for looking up a name. Each find call selects its
// category masks, then advance pulls items from the iterators in order until one passes the tests.
// createSearch must find a search ready before it is used, and a search for a name also needs
// rebuildIterators before its first find call. The current item stays set after a hit, and several
// find calls read it.
void* kpSearch::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void kpSearch::operator delete(void* block) { hostFree(block); }
kpSearch::~kpSearch() = default;

bool resolveCaseFlag(const PathMgr* path, kpCaseSensitivity caseSensitivity) {
  switch (static_cast<int>(caseSensitivity)) {
    case kpCaseSensitive:
    case kpCaseSensitiveStrict:
      return true;
    case kpCasePathSetting:
      // Without a path there is no setting to consult, and letter case is ignored.
      return path != nullptr && path->caseSensitive;
    default:
      return false;
  }
}

// An item inside a directory is reported by that directory; an item without a parent is taken as a
// directory item and stands for itself.
PathAllDirItemInfo* candidateDir(PathItemInfo* candidate) {
  return candidate->parent != nullptr ? candidate->parent : candidate->asAllDir();
}

// ---- Shared state.

kpSearchContextI::kpSearchContextI(PathMgr* path, const char* name, size_t nameLength,
                                   const char** extensions, int kind, kpReadCheck readCheck,
                                   kpCaseSensitivity caseSensitivity)
    : path_(path),
      nullDir_(path != nullptr ? path->nullDir() : nullptr),
      kind_(kind),
      readCheck_(readCheck),
      caseFlag_(resolveCaseFlag(path, caseSensitivity)) {
  if (name != nullptr) {
    // The name and two NULs: splitting cuts the buffer, and a directory
    // search puts the cut dot back.
    char* buffer = inlineName_;
    if (nameLength + 2 > sizeof inlineName_) {
      buffer = static_cast<char*>(hostCalloc(nameLength + 2, 1));
      if (buffer == nullptr) {
        ready_ = false;
        return;
      }
    }
    // The length decides, not the source's NUL: createSearch drops trailing '/' characters by
    // shortening the length alone, so "a/b//" arrives with length 3 and the slashes still behind
    // it.
    memcpy(buffer, name, nameLength);
    buffer[nameLength] = '\0';
    buffer[nameLength + 1] = '\0';
    nameBuffer_ = buffer;
    splitSearchName(nameBuffer_, name_);
  }
  if (!copyExtensions(extensions)) ready_ = false;
}

// The extension copies, each without one leading '.' (".k", "k" and "."
// give "k", "k" and ""), in the search's own storage when they fit, else in
// one heap block holding the pointers and the texts.
bool kpSearchContextI::copyExtensions(const char** extensions) {
  if (extensions == nullptr) return true;
  // Into the search's storage while the list fits (extensions are short).
  size_t count = 0;
  char* pool = inlineExtensionText_;
  char* const poolEnd = inlineExtensionText_ + sizeof inlineExtensionText_;
  for (; extensions[count] != nullptr; ++count) {
    // Leaves extensions[count] non-null, which the test after the loop reads as "did not fit". A
    // list of exactly kInlineExtensionCount entries ends through the loop condition instead and
    // still fits.
    if (count == kInlineExtensionCount) break;
    const char* text = extensions[count];
    if (text[0] == '.') ++text;
    char* copy = pool;
    // The condition copies the NUL as well and then stops with pool on it. Stopping at poolEnd
    // instead means the text was cut off before its NUL.
    while (pool < poolEnd && (*pool = *text) != '\0') {
      ++pool;
      ++text;
    }
    if (pool == poolEnd) break;
    ++pool;  // past the NUL
    inlineExtensions_[count] = copy;
  }
  // A null here means the loop reached the end of the list, so every entry was copied. Otherwise
  // the partial inline copies are ignored and the whole list is measured again.
  if (extensions[count] == nullptr) {
    extensionCount_ = count;
    return true;
  }

  // A longer list: one block for all of it.
  count = 0;
  size_t textSize = 0;
  for (; extensions[count] != nullptr; ++count) {
    const char* text = extensions[count];
    if (text[0] == '.') ++text;
    textSize += strlen(text) + 1;
  }
  // Refuses a list whose total size would wrap around and give a block too small for the copies
  // below.
  if (count > (SIZE_MAX - textSize) / sizeof(char*)) return false;
  // The pointers come first because they need alignment and the texts do not. For "k", ".txt" and
  // "c" with 8-byte pointers the table takes 24 bytes and the texts 2 + 4 + 2, so the block has
  // 32.
  void* block = hostCalloc(1, count * sizeof(char*) + textSize);
  if (block == nullptr) return false;
  char** slots = static_cast<char**>(block);
  pool = reinterpret_cast<char*>(slots + count);
  for (size_t i = 0; i < count; ++i) {
    const char* text = extensions[i];
    if (text[0] == '.') ++text;
    size_t size = strlen(text) + 1;
    memcpy(pool, text, size);
    slots[i] = pool;
    pool += size;
  }
  extensions_ = slots;
  extensionCount_ = count;
  return true;
}

kpSearchContextI::~kpSearchContextI() {
  // Pointers and texts share one block, so a single free releases both; the inline array belongs
  // to the object and must not be freed.
  if (extensions_ != inlineExtensions_) hostFree(extensions_);
  if (nameBuffer_ != inlineName_) hostFree(nameBuffer_);
}

// Changes only the masks given to later iterator steps. The iterators keep their place, so
// switching between kinds of find call goes on from the current position and does not start over.
void kpSearchContextI::setMode(FindMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  ModeMasks masks = masksFor(mode);
  nameMask_ = masks.name;
  dirMask_ = masks.dir;
}

// The one place where the current item moves. HoldCurrentOnce skips a single step, so that an item
// found too early is examined again by the next find call; NoIterators keeps stepIterators from
// indexing an empty list.
void kpSearchContextI::advance() {
  switch (advance_) {
    case Advance::HoldCurrentOnce:
      advance_ = Advance::Iterators;
      return;
    case Advance::NoIterators:
      current_.clear();
      return;
    case Advance::Iterators:
      current_.set(stepIterators());
      return;
  }
}

// Pulls items until one has a matching extension and is accepted, or none is left. On return
// current_ is the hit itself, or null at the end, which the callers use to learn more than the
// returned directory tells.
kpDir kpSearchContextI::findNextCandidate(char* name, int* extIndex) {
  if (name != nullptr) name[0] = '\0';
  advance();
  for (;;) {
    PathItemInfo* candidate = current_.get();
    if (candidate == nullptr) {
      *extIndex = 0;
      return nullDir_;
    }
    kpDir dir(candidateDir(candidate));
    int index = matchExtension(candidate);
    *extIndex = index;
    if (index != 0 && acceptCandidate(candidate, dir.get(), name)) return dir;
    advance();
  }
}

// ---- Find operations.

kpDir kpSearchContextI::findNextFile(char* name, int* extIndex) {
  setMode(FindModeFile);
  return findNextCandidate(name, extIndex);
}

kpDir kpSearchContextI::findNextUnspecified(char* name, int* extIndex) {
  setMode(FindModeUnspecified);
  return findNextCandidate(name, extIndex);
}

kpDir kpSearchContextI::findNextSubdirectory(char* name) {
  setMode(FindModeSubdirectory);
  int extIndex = 0;
  kpDir dir = findNextCandidate(name, &extIndex);
  // A search without a name steps with the directory mask alone, 0x10 in this mode. A search for a
  // name also uses the same-name mask 0x8F, which contains the file mode's 0x7, hence the filter.
  if (hasName()) {
    // Files of the name come through this mode too; only plain
    // subdirectories are hits here.
    while (current_.get() != nullptr && !current_.get()->isSubDir()) {
      dir = findNextCandidate(name, &extIndex);
    }
  }
  return dir;
}

kpDir kpSearchContextI::findNextDir(char* name) {
  // Done at most once per search. For "a.b" the split leaves the base name "a"; putting the dot
  // back makes it "a.b" again. The change is not undone, so later file calls on this search also
  // use the whole dotted name.
  if (mode_ != FindModeDir && !dirModeEntered_) {
    dirModeEntered_ = true;
    if (name_.hadDot && name_.dot != nullptr) {
      // Directories are looked for by the whole dotted name.
      *name_.dot = '.';
      name_.extension = nullptr;
      // Looks up the longer name and starts again at the first iterator, since the old iterators
      // were built for the shorter base name. A file held back by a bounded call is given up here.
      rebuildIterators();
    }
  }
  setMode(FindModeDir);
  int extIndex = 0;
  findNextCandidate(name, &extIndex);
  PathItemInfo* hit = current_.get();
  // A plain subdirectory is no directory item: an empty handle, although
  // the search goes on behind it.
  return kpDir(hit != nullptr ? hit->asAllDir() : nullptr);
}

kpDir kpSearchContextI::findNextFileBounded(char* name, int* extIndex) {
  // Covers a search with no previous hit, one already at its end and one still holding a file from
  // beyond the boundary. Returning without a step keeps that held file in place.
  if (advance_ != Advance::Iterators || current_.get() == nullptr) return nullDir_;
  // Must be read before findNextFile moves current_ to the next item. With hits in d1, d1 and d2,
  // the first bounded call after the first hit returns d1, the next returns the null directory,
  // and findNextFile then delivers the d2 file.
  kpDir previous(current_.get()->parent);
  kpDir dir = findNextFile(name, extIndex);
  if (dir.get() == previous.get()) return dir;
  // Another directory: keep the file for the next findNextFile.
  advance_ = Advance::HoldCurrentOnce;
  // findNextFile has already filled in the name and index of the held file; they are wiped so that
  // the caller sees no hit.
  if (name != nullptr) name[0] = '\0';
  *extIndex = 0;
  return nullDir_;
}

// Skips findNextCandidate, so neither the extensions nor acceptCandidate filter the entries.
// *attribute is written for files alone; for other entries it keeps the caller's value.
char* kpSearchContextI::findNextEntry(char* name, int* kind, int* attribute) {
  setMode(FindModeUnspecified);
  advance();
  if (name != nullptr) name[0] = '\0';
  PathItemInfo* entry = current_.get();
  // The step has already been made, so a call with a null name passes over an entry and returns
  // null as at the end.
  if (entry == nullptr || name == nullptr) return nullptr;
  PathFileItemInfo* file = entry->asFile();
  if (file != nullptr) {
    *kind = (!hasName() && !file->hasFlag(kItemConfirmed)) ? 0 : 2;
    *attribute = static_cast<int>(file->classdefState);
  } else {
    *kind = 1;
  }
  return entry->getName(name);
}

// ---- Searches without a name.

kpSearchAllContextI::kpSearchAllContextI(PathMgr* path, const char** extensions,
                                         PathAllDirItemInfo* scope, int kind, kpReadCheck readCheck,
                                         kpCaseSensitivity caseSensitivity)
    : kpSearchContextI(path, nullptr, 0, extensions, kind, readCheck, caseSensitivity) {
  if (!ready_) return;
  PathAllDirItemInfo* privateDir = scope != nullptr ? scope->privateDir : nullptr;
  // The order of the add calls is the search order, because stepIterators drains one iterator
  // before it turns to the next. A visible search therefore gives the scope's private directory
  // precedence over constructors, and those over the path directories.
  switch (kind) {
    case SearchKindAll:
    case SearchKindPathOnly: {
      // Starting at 1 leaves out the path's position-0 slot.
      int32_t start = kind == SearchKindPathOnly ? 1 : 0;
      add(new PathDirIteratorImpl(path, start));
      add(new MethodDirIteratorImpl(path, start));
      add(new PrivateDirIteratorImpl(path, start));
      break;
    }
    case SearchKindVisible:
      if (privateDir != nullptr) add(new SpecificDirIteratorImpl(privateDir));
      add(new ConstructorIteratorImpl(path, caseFlag_));
      add(new PathDirIteratorImpl(path, 0));
      break;
    case SearchKindMethod:
      add(new MethodDirIteratorImpl(path, 0));
      break;
    case SearchKindPrivate:
      if (privateDir != nullptr) add(new SpecificDirIteratorImpl(privateDir));
      break;
    case SearchKindDir:
      if (dirTypeOf(scope) != kpDirNone) add(new SpecificDirIteratorImpl(scope));
      break;
    default:
      break;
  }
  index_ = 0;
  // No iterator is no failure: a private search on a directory without a private subdirectory, or
  // an unknown kind, gives a valid search that ends at once.
  advance_ = iterators_.empty() ? Advance::NoIterators : Advance::Iterators;
}

kpSearchAllContextI::~kpSearchAllContextI() {
  current_.clear();
  for (PathItemIteratorImpl* iterator : iterators_) iterator->release();
}

// Takes over the iterator. One that could not be stored is released here, since the destructor
// releases only those in the list, and clearing ready_ makes createSearch discard the whole
// search.
void kpSearchAllContextI::add(PathItemIteratorImpl* iterator) {
  if (iterator == nullptr || !iterators_.push_back(iterator)) {
    if (iterator != nullptr) iterator->release();
    ready_ = false;
  }
}

PathItemInfo* kpSearchAllContextI::stepIterators() {
  PathItemInfo* entry = iterators_[index_]->next(dirMask_);
  // Moves on past exhausted iterators but stops at the last, so index_ stays in range however
  // often the search is stepped after its end. With three iterators and the first two empty, one
  // call takes index_ from 0 to 2.
  while (entry == nullptr && index_ + 1 < iterators_.size()) {
    ++index_;
    entry = iterators_[index_]->next(dirMask_);
  }
  return entry;
}

// ---- Searches for a name.

kpNameSearchContextI::kpNameSearchContextI(PathMgr* path, const char* name, size_t nameLength,
                                           const char** extensions, PathAllDirItemInfo* scope,
                                           int kind, kpReadCheck readCheck,
                                           kpCaseSensitivity caseSensitivity)
    : kpSearchContextI(path, name, nameLength, extensions, kind, readCheck, caseSensitivity),
      scope_(scope != nullptr ? scope : nullDir_.get()) {}

kpNameSearchContextI::~kpNameSearchContextI() {
  current_.clear();
  // The iterators live in the search's own slots, so nothing destroys them unless it is done
  // explicitly.
  dropIterators();
}

// Builds an iterator inside the search, without an allocation. The slot must be empty:
// rebuildIterators drops the old iterators first and uses each slot at most once per kind. The
// order of the calls becomes the search order.
template <typename T, typename... Args>
void kpNameSearchContextI::place(Slot<T>& slot, Args... args) {
  T* iterator = ::new (static_cast<void*>(slot.bytes)) T(args...);
  iterator->inPlace = true;
  iterators_[iteratorCount_++] = iterator;
}

void kpNameSearchContextI::dropIterators() {
  for (size_t i = 0; i < iteratorCount_; ++i) {
    NameIteratorImpl* iterator = iterators_[i];
    // A reference held elsewhere would be left pointing into a slot that the next rebuild fills
    // with another iterator.
    assert(iterator->inPlace && iterator->refCount == 1);  // the search's reference alone
    iterator->release();                                   // destroys it; the slot is free again
    iterators_[i] = nullptr;
  }
  iteratorCount_ = 0;
}

// One lookup of the base name; every iterator is given its record.
void kpNameSearchContextI::rebuildIterators() {
  PathMgr* path = path_.get();
  PathNameInfo* record = PathNameInfo::lookup(path, name_.baseName);
  record_.set(record);
  // Has to come before the first place call, which reuses the same slots and counts from
  // iteratorCount_.
  dropIterators();
  PathAllDirItemInfo* scope = scope_.get();
  PathAllDirItemInfo* privateDir = scope != nullptr ? scope->privateDir : nullptr;
  switch (kind_) {
    case SearchKindAll:
    case SearchKindPathOnly:
      place(generalSlot_, path, name_.baseName, record, kind_, caseFlag_);
      break;
    case SearchKindVisible:
      // Same precedence as in a search without a name: private directory, constructors, then the
      // rest. A scope without a private subdirectory simply leaves out the first step.
      if (privateDir != nullptr) {
        place(dirScopeSlot_, path, name_.baseName, record, privateDir, caseFlag_);
      }
      place(constructorSlot_, path, name_.baseName, record, caseFlag_);
      place(generalSlot_, path, name_.baseName, record, static_cast<int>(SearchKindVisible),
            caseFlag_);
      break;
    case SearchKindMethod:
      place(generalSlot_, path, name_.baseName, record, static_cast<int>(SearchKindMethod),
            caseFlag_);
      break;
    case SearchKindPrivate:
      if (privateDir != nullptr) {
        place(dirScopeSlot_, path, name_.baseName, record, privateDir, caseFlag_);
      }
      break;
    case SearchKindDir:
      // The null directory has no type, so a directory search on it gets no iterator and ends at
      // once.
      if (dirTypeOf(scope) != kpDirNone) {
        place(dirScopeSlot_, path, name_.baseName, record, scope, caseFlag_);
      }
      break;
    default:
      break;
  }
  // Starts from the first iterator again and overrides any earlier hold, which matters when
  // findNextDir rebuilds a search already in use.
  index_ = 0;
  advance_ = iteratorCount_ == 0 ? Advance::NoIterators : Advance::Iterators;
}

PathItemInfo* kpNameSearchContextI::stepIterators() {
  // Requires at least one iterator, which advance ensures through NoIterators. Name iterators take
  // both masks, same-name categories and directory-entry categories.
  PathItemInfo* entry = iterators_[index_]->next(nameMask_, dirMask_);
  while (entry == nullptr && index_ + 1 < iteratorCount_) {
    ++index_;
    entry = iterators_[index_]->next(nameMask_, dirMask_);
  }
  return entry;
}

// ---- Creation and the entry lister.

namespace {

// A new search of type T, on the heap or in the room.
template <typename T, typename... Args>
T* makeSearch(SearchRoom* room, Args... args) {
  // kpSearch's operator new is noexcept, so when memory runs out the constructor is not run and
  // null is returned.
  if (room == nullptr) return new T(args...);
  // The leading :: is needed because kpSearch declares its own operator new, which hides the
  // placement form. vacate destroys the room's previous search before the new one is built over
  // it.
  T* search = ::new (room->vacate()) T(args...);
  room->hold(search);
  return search;
}

static_assert(sizeof(kpNameSearchContextI) <= SearchRoom::kSize &&
                  sizeof(kpSearchAllContextI) <= SearchRoom::kSize,
              "a search room holds every kind of search");
static_assert(alignof(kpNameSearchContextI) <= alignof(max_align_t) &&
                  alignof(kpSearchAllContextI) <= alignof(max_align_t),
              "a search room is aligned for every kind of search");

}  // namespace

kpSearch* createSearch(PathMgr* mgr, const char* name, const char** extensions,
                       PathAllDirItemInfo* scope, int kind, kpReadCheck readCheck,
                       kpCaseSensitivity caseSensitivity, SearchRoom* room) {
  if (mgr == nullptr) return nullptr;
  kpSearchContextI* search = nullptr;
  // A null or empty name selects the listing search, which builds its iterators in its
  // constructor.
  if (name != nullptr && name[0] != '\0') {
    // The normalised name. Without a leading '~' normalising only drops
    // trailing '/' characters (a name of only '/' keeps one) and refuses a
    // name over the directory-name limit, so such a name is used where it
    // is; anything else goes through the normaliser, which reports what it
    // refuses.
    const char* normalizedName = name;
    char* normalized = nullptr;
    // Scans at most one character past the limit. A name of exactly kMaxDirNameLength is still
    // used in place; a longer one counts as limit + 1, however long it is, and goes to the
    // normaliser.
    size_t length = strnlen(name, kMaxDirNameLength + 1);
    if (name[0] != '~' && length <= kMaxDirNameLength) {
      while (length > 1 && name[length - 1] == '/') --length;
    } else {
      if (normalizeAndSplitDirName(name, &normalized, nullptr) < 0) return nullptr;
      normalizedName = normalized != nullptr ? normalized : "";
      length = strlen(normalizedName);
    }
    kpNameSearchContextI* named = makeSearch<kpNameSearchContextI>(
        room, mgr, normalizedName, length, extensions, scope, kind, readCheck, caseSensitivity);
    // Can be freed already, because the constructor copied the name into the search's own buffer.
    kpFreeNormalizedDirName(normalized);
    // Skipped after a failed copy of the name or extensions, as there may then be no base name to
    // look up.
    if (named != nullptr && named->ready()) named->rebuildIterators();
    search = named;
  } else {
    search = makeSearch<kpSearchAllContextI>(room, mgr, extensions, scope, kind, readCheck,
                                             caseSensitivity);
  }
  if (search != nullptr && !search->ready()) {
    // A search in a room is only destroyed, its storage staying with the room; delete would also
    // try to free that storage.
    if (room != nullptr) {
      room->clear();
    } else {
      delete search;
    }
    search = nullptr;
  }
  return search;
}

char* nextDirectoryEntry(PathAllDirItemInfo* dir, kpSearch** slot, int* kind, int* attribute,
                         char* buffer) {
  if (slot == nullptr) return nullptr;
  // dir matters only on the call that creates the search; later calls go by *slot alone.
  if (*slot == nullptr) {
    if (dir == nullptr) return nullptr;
    *slot = createSearch(pathOf(dir->path), nullptr, nullptr, dir, SearchKindDir, kpNoReadCheck,
                         kpCaseSensitiveStrict);
    if (*slot == nullptr) return nullptr;
  }
  char* result = (*slot)->findNextEntry(buffer, kind, attribute);
  // Since *slot is null again after the end, another call with the same slot starts the listing
  // anew. A caller that stops early still owns the search and has to destroy it.
  if (result == nullptr) {
    delete *slot;
    *slot = nullptr;
  }
  return result;
}
