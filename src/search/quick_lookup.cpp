// One-shot file lookups without a search object. A general search for a
// name walks, in a fixed order, a few sources of candidates: the scope's
// private directory, class constructors, and the name's same-name lists.
// The name's record tells at once which of them can hold a candidate at
// all. When only the same-name lists can, the walk below replays the
// general search's own: same lists, same order, same candidate test
// (candidate_test.h). It hands over to the general search, before it has
// changed anything, wherever the general search would call the host
// (confirming an entry, asking whether a file is readable), so every
// answer is the general search's answer.
#include <string.h>

#include "dir/items.h"
#include "dir/name_info.h"
#include "host/limits.h"
#include "path/path_mgr.h"
#include "search/candidate_test.h"
#include "search/iterators.h"
#include "search/search.h"
#include "search/search_context.h"

namespace {

// The extension list as the general search keeps it (each entry without
// one leading '.'), pointing into the caller's texts. False for a list the
// general search would copy to the heap: the lookup then allocates where
// the general one does, and fails where it fails.
bool viewExtensions(const char** extensions, const char** view, size_t* count) {
  size_t n = 0;
  size_t text = 0;
  if (extensions != nullptr) {
    for (; extensions[n] != nullptr; ++n) {
      if (n == kpSearchContextI::kInlineExtensionCount) return false;
      const char* entry = extensions[n];
      if (entry[0] == '.') ++entry;
      text += strlen(entry) + 1;
      if (text > kpSearchContextI::kInlineExtensionText) return false;
      view[n] = entry;
    }
  }
  *count = n;
  return true;
}

// The answer of a lookup that found nothing, as the general search gives it.
int reportMiss(PathMgr* path, kpDir* outDir, char* fullName) {
  if (fullName != nullptr) fullName[0] = '\0';
  if (outDir != nullptr) *outDir = kpDir(path->nullDir());
  return 0;
}

}  // namespace

bool quickFirstFile(PathMgr* path, PathAllDirItemInfo* scope, const char* name,
                    const char** extensions, kpReadCheck readCheck, int kind, kpDir* outDir,
                    char* fullName, int* result) {
  if (kind != SearchKindVisible && kind != SearchKindAll) return false;
  // Names the general search normalises (a leading '~') or keeps on the
  // heap are left to it.
  if (name == nullptr || name[0] == '\0' || name[0] == '~') return false;
  size_t length = strnlen(name, kpSearchContextI::kInlineNameSize);
  if (length + 2 > kpSearchContextI::kInlineNameSize) return false;
  while (length > 1 && name[length - 1] == '/') --length;
  char buffer[kpSearchContextI::kInlineNameSize];
  memcpy(buffer, name, length);
  buffer[length] = '\0';
  buffer[length + 1] = '\0';
  SearchName parts;
  splitSearchName(buffer, parts);

  const char* view[kpSearchContextI::kInlineExtensionCount];
  size_t extensionCount = 0;
  if (!viewExtensions(extensions, view, &extensionCount)) return false;
  CandidateTest test = {path,
                        &parts,
                        view,
                        extensionCount,
                        kind,
                        readCheck,
                        resolveCaseFlag(path, kpCasePathSetting)};

  PathNameInfo* record = PathNameInfo::lookup(path, parts.baseName);
  if (record == nullptr) {
    *result = reportMiss(path, outDir, fullName);
    return true;
  }
  if (kind == SearchKindVisible) {
    // Private functions and class constructors come before the path.
    bool privateCandidates = scope != nullptr && scope->privateDir != nullptr &&
                             record->head(NameCategoryPrivateFiles) != nullptr;
    if (privateCandidates || record->head(NameCategoryNestedFiles) != nullptr) return false;
  }

  const int* order = nullptr;
  int categoryCount = sameNameOrder(kind, &order);
  uint32_t nameMask = masksFor(FindModeFile).name;
  for (int c = 0; c < categoryCount; ++c) {
    if ((nameMask & (1u << order[c])) == 0) continue;
    for (PathItemInfo* item = record->head(order[c]); item != nullptr; item = item->nextSameName) {
      // Every name of a record folds to the record's key, as the searched
      // name does: only an exact-case search can tell them apart.
      if (test.caseFlag && strcmp(item->exactName(), parts.baseName) != 0) continue;
      if (item->isFile() && !item->hasFlag(kItemConfirmed))
        return false;  // confirming asks the host
      int index = matchExtension(test, item);
      if (index == 0) continue;
      char candidateName[kFullNameBufferSize];
      fullNameOf(item, candidateName);
      PathAllDirItemInfo* dir = candidateDir(item);
      Verdict verdict = acceptCandidate(test, dir, candidateName, fullName, false);
      if (verdict == Verdict::NeedsHost) return false;
      if (verdict == Verdict::Rejected) continue;
      if (outDir != nullptr) *outDir = kpDir(dir);
      *result = index;
      return true;
    }
  }
  *result = reportMiss(path, outDir, fullName);
  return true;
}
