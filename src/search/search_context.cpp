// Search handles: construction, the iterators each kind assembles, the
// find-next loop and its operations, and the directory-entry lister.
#include "search/search_context.h"

#include <string.h>

#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"

void* kpSearch::operator new(size_t size) noexcept { return hostCalloc(1, size); }
void kpSearch::operator delete(void* block) { hostFree(block); }
kpSearch::~kpSearch() = default;

bool resolveCaseFlag(const PathMgr* path, kpCaseSensitivity caseSensitivity) {
  switch (static_cast<int>(caseSensitivity)) {
    case kpCaseSensitive:
    case kpCaseSensitiveStrict:
      return true;
    case kpCasePathSetting:
      return path != nullptr && path->caseSensitive;
    default:
      return false;
  }
}

namespace {

struct ModeMasks {
  uint32_t name;
  uint32_t dir;
};

ModeMasks masksFor(FindMode mode) {
  switch (mode) {
    case FindModeFile:
      return {0x7, 0x1};
    case FindModeDir:
      return {0x770, 0x1E};
    case FindModeSubdirectory:
      return {0x8F, 0x10};
    case FindModeUnspecified:
      return {0x89, 0x11};
    default:
      return {0, 0};
  }
}

// The directory a candidate lies in: its parent, or the candidate itself
// for a path directory found by name.
PathAllDirItemInfo* candidateDir(PathItemInfo* candidate) {
  return candidate->parent != nullptr ? candidate->parent : candidate->asAllDir();
}

}  // namespace

// ---- Shared state.

kpSearchContextI::kpSearchContextI(PathMgr* path, const char* name, const char** extensions,
                                   int kind, kpReadCheck readCheck,
                                   kpCaseSensitivity caseSensitivity)
    : path_(path),
      nullDir_(path != nullptr ? path->nullDir() : nullptr),
      kind_(kind),
      readCheck_(readCheck),
      caseFlag_(resolveCaseFlag(path, caseSensitivity)) {
  if (name != nullptr) {
    size_t length = strlen(name);
    nameBuffer_ = static_cast<char*>(hostCalloc(length + 2, 1));
    if (nameBuffer_ == nullptr) {
      ready_ = false;
      return;
    }
    memcpy(nameBuffer_, name, length);
    splitSearchName();
  }
  for (const char** entry = extensions; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (text[0] == '.') ++text;  // ".k", "k" and "." give "k", "k" and ""
    char* copy = hostStrdup(text);
    if (copy == nullptr || !extensions_.push_back(copy)) {
      hostFree(copy);
      ready_ = false;
      return;
    }
  }
}

kpSearchContextI::~kpSearchContextI() {
  for (char* extension : extensions_) hostFree(extension);
  hostFree(nameBuffer_);
}

void kpSearchContextI::setMode(FindMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  ModeMasks masks = masksFor(mode);
  nameMask_ = masks.name;
  dirMask_ = masks.dir;
}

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
    if (index != 0) {
      char fullName[kFullNameBufferSize];
      fullNameOf(candidate, fullName);
      if (acceptCandidate(dir.get(), fullName, name)) return dir;
    }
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
  if (mode_ != FindModeDir && !dirModeEntered_) {
    dirModeEntered_ = true;
    if (hadDot_ && dot_ != nullptr) {
      // Directories are looked for by the whole dotted name.
      *dot_ = '.';
      extension_ = nullptr;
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
  if (advance_ != Advance::Iterators || current_.get() == nullptr) return nullDir_;
  kpDir previous(current_.get()->parent);
  kpDir dir = findNextFile(name, extIndex);
  if (dir.get() == previous.get()) return dir;
  // Another directory: keep the file for the next findNextFile.
  advance_ = Advance::HoldCurrentOnce;
  if (name != nullptr) name[0] = '\0';
  *extIndex = 0;
  return nullDir_;
}

char* kpSearchContextI::findNextEntry(char* name, int* kind, int* attribute) {
  setMode(FindModeUnspecified);
  advance();
  if (name != nullptr) name[0] = '\0';
  PathItemInfo* entry = current_.get();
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
                                         PathAllDirItemInfo* scope, int kind,
                                         kpReadCheck readCheck,
                                         kpCaseSensitivity caseSensitivity)
    : kpSearchContextI(path, nullptr, extensions, kind, readCheck, caseSensitivity) {
  if (!ready_) return;
  PathAllDirItemInfo* privateDir = scope != nullptr ? scope->privateDir : nullptr;
  switch (kind) {
    case SearchKindAll:
    case SearchKindPathOnly: {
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
  advance_ = iterators_.empty() ? Advance::NoIterators : Advance::Iterators;
}

kpSearchAllContextI::~kpSearchAllContextI() {
  current_.clear();
  for (PathItemIteratorImpl* iterator : iterators_) iterator->release();
}

void kpSearchAllContextI::add(PathItemIteratorImpl* iterator) {
  if (iterator == nullptr || !iterators_.push_back(iterator)) {
    if (iterator != nullptr) iterator->release();
    ready_ = false;
  }
}

PathItemInfo* kpSearchAllContextI::stepIterators() {
  PathItemInfo* entry = iterators_[index_]->next(dirMask_);
  while (entry == nullptr && index_ + 1 < iterators_.size()) {
    ++index_;
    entry = iterators_[index_]->next(dirMask_);
  }
  return entry;
}

// ---- Searches for a name.

kpNameSearchContextI::kpNameSearchContextI(PathMgr* path, const char* name,
                                           const char** extensions, PathAllDirItemInfo* scope,
                                           int kind, kpReadCheck readCheck,
                                           kpCaseSensitivity caseSensitivity)
    : kpSearchContextI(path, name, extensions, kind, readCheck, caseSensitivity),
      scope_(scope != nullptr ? scope : nullDir_.get()) {}

kpNameSearchContextI::~kpNameSearchContextI() {
  current_.clear();
  dropIterators();
}

void kpNameSearchContextI::dropIterators() {
  for (NameIteratorImpl* iterator : iterators_) iterator->release();
  iterators_.clear();
}

void kpNameSearchContextI::add(NameIteratorImpl* iterator) {
  if (iterator == nullptr || !iterators_.push_back(iterator)) {
    if (iterator != nullptr) iterator->release();
    ready_ = false;
  }
}

void kpNameSearchContextI::rebuildIterators() {
  PathMgr* path = path_.get();
  record_.set(PathNameInfo::lookup(path, baseName_));
  dropIterators();
  PathAllDirItemInfo* scope = scope_.get();
  PathAllDirItemInfo* privateDir = scope != nullptr ? scope->privateDir : nullptr;
  switch (kind_) {
    case SearchKindAll:
    case SearchKindPathOnly:
      add(new GeneralNameIteratorImpl(path, baseName_, kind_, caseFlag_));
      break;
    case SearchKindVisible:
      if (privateDir != nullptr) {
        add(new DirScopeNameIteratorImpl(path, baseName_, privateDir, caseFlag_));
      }
      add(new ConstructorNameIteratorImpl(path, baseName_, caseFlag_));
      add(new GeneralNameIteratorImpl(path, baseName_, SearchKindVisible, caseFlag_));
      break;
    case SearchKindMethod:
      add(new GeneralNameIteratorImpl(path, baseName_, SearchKindMethod, caseFlag_));
      break;
    case SearchKindPrivate:
      if (privateDir != nullptr) {
        add(new DirScopeNameIteratorImpl(path, baseName_, privateDir, caseFlag_));
      }
      break;
    case SearchKindDir:
      if (dirTypeOf(scope) != kpDirNone) {
        add(new DirScopeNameIteratorImpl(path, baseName_, scope, caseFlag_));
      }
      break;
    default:
      break;
  }
  index_ = 0;
  advance_ = iterators_.empty() ? Advance::NoIterators : Advance::Iterators;
}

PathItemInfo* kpNameSearchContextI::stepIterators() {
  PathItemInfo* entry = iterators_[index_]->next(nameMask_, dirMask_);
  while (entry == nullptr && index_ + 1 < iterators_.size()) {
    ++index_;
    entry = iterators_[index_]->next(nameMask_, dirMask_);
  }
  return entry;
}

// ---- Creation and the entry lister.

kpSearch* createSearch(kpPath path, const char* name, const char** extensions,
                       PathAllDirItemInfo* scope, int kind, kpReadCheck readCheck,
                       kpCaseSensitivity caseSensitivity) {
  PathMgr* mgr = path.get();
  if (mgr == nullptr) return nullptr;
  char* normalized = nullptr;
  if (normalizeAndSplitDirName(name, &normalized, nullptr) < 0) return nullptr;
  kpSearchContextI* search = nullptr;
  if (name != nullptr && name[0] != '\0') {
    kpNameSearchContextI* named =
        new kpNameSearchContextI(mgr, normalized != nullptr ? normalized : "", extensions, scope,
                                 kind, readCheck, caseSensitivity);
    if (named != nullptr && named->ready()) named->rebuildIterators();
    search = named;
  } else {
    search = new kpSearchAllContextI(mgr, extensions, scope, kind, readCheck, caseSensitivity);
  }
  kpFreeNormalizedDirName(normalized);
  if (search != nullptr && !search->ready()) {
    delete search;
    search = nullptr;
  }
  return search;
}

char* nextDirectoryEntry(PathAllDirItemInfo* dir, kpSearch** slot, int* kind, int* attribute,
                         char* buffer) {
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) {
    if (dir == nullptr) return nullptr;
    *slot = createSearch(kpPath(dir->path), nullptr, nullptr, dir, SearchKindDir, kpNoReadCheck,
                         kpCaseSensitiveStrict);
    if (*slot == nullptr) return nullptr;
  }
  char* result = (*slot)->findNextEntry(buffer, kind, attribute);
  if (result == nullptr) {
    delete *slot;
    *slot = nullptr;
  }
  return result;
}
