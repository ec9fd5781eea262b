// The search classes: the state every search shares (name fields,
// extension list, mode and masks, the find-next loop and the acceptance
// test), searches without a name (directory iterators) and searches for a
// name (name iterators).
#ifndef BXKPATH_SEARCH_SEARCH_CONTEXT_H
#define BXKPATH_SEARCH_SEARCH_CONTEXT_H

#include <stdint.h>

#include "bxkpath.h"
#include "host/host_vec.h"
#include "host/limits.h"
#include "search/candidate_test.h"
#include "search/iterators.h"
#include "search/search.h"

// The directory a candidate lies in: its parent, or the candidate itself
// for a path directory found by name.
PathAllDirItemInfo* candidateDir(PathItemInfo* candidate);

class kpSearchContextI : public kpSearch {
 public:
  // name is the normalised search name (its first nameLength bytes), or
  // null for none.
  kpSearchContextI(PathMgr* path, const char* name, size_t nameLength, const char** extensions,
                   int kind, kpReadCheck readCheck, kpCaseSensitivity caseSensitivity);
  ~kpSearchContextI() override;

  kpDir findNextFile(char* name, int* extIndex) override;
  char* findNextEntry(char* name, int* kind, int* attribute) override;
  kpDir findNextFileBounded(char* name, int* extIndex) override;
  kpDir findNextDir(char* name) override;
  kpDir findNextSubdirectory(char* name) override;
  kpDir findNextUnspecified(char* name, int* extIndex) override;
  virtual void rebuildIterators() {}

  // False when construction ran out of memory.
  bool ready() const { return ready_; }

  // Names and extension lists that fit are kept inside the search; longer
  // ones take one heap block each.
  static constexpr size_t kInlineNameSize = kSearchInlineNameSize;  // the name and two NULs
  static constexpr size_t kInlineExtensionCount = kSearchInlineExtensionCount;
  static constexpr size_t kInlineExtensionText = kSearchInlineExtensionText;  // with NULs

  // ---- Candidate acceptance (also used directly by tests).
  // The shared candidate test (candidate_test.h) with this search's name,
  // extensions and rules.
  CandidateTest candidateTest() const {
    return {path_.get(), &name_, extensions_, extensionCount_, kind_, readCheck_, caseFlag_};
  }
  // -1, 0 (no match) or the 1-based position in the extension list.
  int matchExtension(PathItemInfo* candidate) const {
    return ::matchExtension(candidateTest(), candidate);
  }
  // Whether the candidate in directory dir with full name fullName is a
  // hit; on acceptance fullName is copied into buffer (when given).
  bool acceptCandidate(PathAllDirItemInfo* dir, const char* fullName, char* buffer) {
    return ::acceptCandidate(candidateTest(), dir, fullName, buffer, true) == Verdict::Accepted;
  }
  // The same for an item, whose full name is written only where needed.
  bool acceptCandidate(PathItemInfo* candidate, PathAllDirItemInfo* dir, char* buffer) {
    return ::acceptCandidate(candidateTest(), candidate, dir, buffer, true) == Verdict::Accepted;
  }

  const char* baseName() const { return name_.baseName; }
  const char* extension() const { return name_.extension; }
  const char* dirPart() const { return name_.dirPart; }
  char prefix() const { return name_.prefix; }
  bool hadDot() const { return name_.hadDot; }
  int32_t separatorCount() const { return name_.separatorCount; }
  bool caseFlag() const { return caseFlag_; }
  FindMode mode() const { return mode_; }

 protected:
  // The three behaviours of the advance step.
  enum class Advance { Iterators, HoldCurrentOnce, NoIterators };

  // One step of the iterator list: the next entry, or null at the end.
  virtual PathItemInfo* stepIterators() = 0;
  void advance();
  void setMode(FindMode mode);
  // The loop every find operation shares: the next accepted candidate's
  // directory, or the null directory at the end.
  kpDir findNextCandidate(char* name, int* extIndex);
  bool hasName() const { return nameBuffer_ != nullptr; }

  kpPath path_;
  kpDir nullDir_;               // what the end reports; held so it outlives a removed path
  char* nameBuffer_ = nullptr;  // inlineName_ or a heap block
  SearchName name_;             // cut from nameBuffer_
  char** extensions_ = inlineExtensions_;  // inlineExtensions_ or a heap block
  size_t extensionCount_ = 0;
  int kind_;
  kpReadCheck readCheck_;
  bool caseFlag_;
  FindMode mode_ = FindModeNone;
  uint32_t nameMask_ = 0;
  uint32_t dirMask_ = 0;
  HeldItem current_;
  Advance advance_ = Advance::NoIterators;
  bool dirModeEntered_ = false;
  bool ready_ = true;

 private:
  bool copyExtensions(const char** extensions);

  char inlineName_[kInlineNameSize];
  char* inlineExtensions_[kInlineExtensionCount];
  char inlineExtensionText_[kInlineExtensionText];
};

// A search without a name: directory iterators.
class kpSearchAllContextI : public kpSearchContextI {
 public:
  kpSearchAllContextI(PathMgr* path, const char** extensions, PathAllDirItemInfo* scope, int kind,
                      kpReadCheck readCheck, kpCaseSensitivity caseSensitivity);
  ~kpSearchAllContextI() override;

 protected:
  PathItemInfo* stepIterators() override;

 private:
  void add(PathItemIteratorImpl* iterator);

  HostVec<PathItemIteratorImpl*> iterators_;
  size_t index_ = 0;
};

// A search for a name: name iterators. A search has at most one name
// iterator of each kind, and builds each in a slot of its own storage; the
// search's reference is the only one on it (see NameIteratorImpl::inPlace).
class kpNameSearchContextI : public kpSearchContextI {
 public:
  kpNameSearchContextI(PathMgr* path, const char* name, size_t nameLength, const char** extensions,
                       PathAllDirItemInfo* scope, int kind, kpReadCheck readCheck,
                       kpCaseSensitivity caseSensitivity);
  ~kpNameSearchContextI() override;
  void rebuildIterators() override;

 protected:
  PathItemInfo* stepIterators() override;

 private:
  template <typename T>
  struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  static constexpr size_t kMaxIterators = 3;

  template <typename T, typename... Args>
  void place(Slot<T>& slot, Args... args);
  void dropIterators();

  HeldRecord record_;
  kpDir scope_;
  NameIteratorImpl* iterators_[kMaxIterators] = {};
  size_t iteratorCount_ = 0;
  size_t index_ = 0;
  Slot<DirScopeNameIteratorImpl> dirScopeSlot_;
  Slot<ConstructorNameIteratorImpl> constructorSlot_;
  Slot<GeneralNameIteratorImpl> generalSlot_;
};

#endif
