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
#include "dir/name_table.h"
#include "dir/path_view.h"
#include "host/host.h"
#include "host/limits.h"
#include "path/path_mgr.h"
#include "search/candidate_test.h"
#include "search/iterators.h"
#include "search/search.h"
#include "search/search_context.h"

namespace {

// Whether a name character asks for cutting: an extension's '.' or a
// separator ('.' and '/' differ only in the lowest bit).
bool cutsName(char c) { return (c | 1) == '/'; }

// The searched name as the general search cuts it, in a buffer of its own
// with two NULs behind it. A name without '.', '/' or a leading prefix
// character is its own base name: the scan that copies it also lower-cases
// and hashes it for the name table.
struct PreparedName {
  static constexpr size_t kRoom = kpSearchContextI::kInlineNameSize;
  SearchName parts;
  char text[kRoom];
  char key[kRoom];         // the lower-cased base name, when keyed
  uint32_t hash = 0;       // the table hash of key, when keyed
  bool keyed = false;      // key and hash are set
  bool qualified = false;  // a directory part and a non-empty last component (pkg/f)
};

// False for a name that does not fit, which the general search keeps on
// the heap.
bool prepareName(const char* name, PreparedName& prepared) {
  char* text = prepared.text;
  char* key = prepared.key;
  uint32_t hash = kHashStart;
  size_t length = 0;
  bool cut = false;
  for (;; ++length) {
    if (length + 2 > PreparedName::kRoom) return false;
    char c = name[length];
    text[length] = c;
    if (c == '\0') break;
    cut |= cutsName(c);
    char lower = foldAscii(c);
    key[length] = lower;
    hash = hashStep(hash, static_cast<unsigned char>(lower));
  }
  text[length + 1] = '\0';
  if (!cut && text[0] != '@' && text[0] != '+') {
    key[length] = '\0';
    prepared.parts.baseName = text;
    prepared.hash = hashFinish(hash);
    prepared.keyed = true;
    return true;
  }
  const char* slash = strrchr(text, '/');
  prepared.qualified = slash != nullptr && slash[1] != '\0';
  while (length > 1 && text[length - 1] == '/') text[--length] = '\0';
  text[length + 1] = '\0';
  splitSearchName(text, prepared.parts);
  return true;
}

// The record of the prepared base name, or null.
PathNameInfo* recordOf(PathMgr* path, const PreparedName& prepared) {
  if (prepared.keyed) return path->nameTable.findHashed(prepared.key, prepared.hash);
  return PathNameInfo::lookup(path, prepared.parts.baseName);
}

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
      // The entry and its NUL must fit in what is left of the room.
      size_t room = kpSearchContextI::kInlineExtensionText - text;
      size_t size = 0;
      while (size < room && entry[size] != '\0') ++size;
      if (size == room) return false;
      text += size + 1;
      view[n] = entry;
    }
  }
  *count = n;
  return true;
}

// *outDir = dir, skipping the count's round trip when the handle already
// holds dir.
void setDir(kpDir* outDir, PathAllDirItemInfo* dir) {
  if (outDir != nullptr && outDir->get() != dir) *outDir = dir;
}

// The answer of a lookup that found nothing, as the general search gives it.
int reportMiss(PathMgr* path, kpDir* outDir, char* fullName) {
  if (fullName != nullptr) fullName[0] = '\0';
  setDir(outDir, path->nullDir());
  return 0;
}

// The index of the record's letter-case variant spelt exactly as name, or
// -2 (no item's index) when none is.
int32_t variantIndex(const PathNameInfo* record, const char* name) {
  size_t count = record->exactNameCount();
  for (size_t i = 0; i < count; ++i) {
    int32_t index = static_cast<int32_t>(i);
    if (strcmp(record->exactName(index), name) == 0) return index;
  }
  return -2;
}

}  // namespace

bool quickFirstFile(PathMgr* path, PathAllDirItemInfo* scope, const char* name,
                    const char** extensions, kpReadCheck readCheck, int kind, kpDir* outDir,
                    char* fullName, int* result) {
  if (kind != SearchKindVisible && kind != SearchKindAll) return false;
  // Names the general search normalises (a leading '~') or keeps on the
  // heap are left to it.
  if (name == nullptr || name[0] == '\0' || name[0] == '~') return false;
  PreparedName prepared;
  if (!prepareName(name, prepared)) return false;
  const SearchName& parts = prepared.parts;
  if (kind == SearchKindVisible && prepared.qualified) {
    // Resolved on the whole path whoever asks.
    kind = SearchKindAll;
    scope = path->nullDir();
  }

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

  PathNameInfo* record = recordOf(path, prepared);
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
  // Every name of a record folds to the record's key, as the searched name
  // does: only an exact-case search can tell them apart. The record's
  // items carry indexes into its variants, which are all distinct, so the
  // variant is found once and items compare by index; the text compare
  // stays as the rule for anything else.
  const int32_t wanted = test.caseFlag ? variantIndex(record, parts.baseName) : -2;

  const int* order = nullptr;
  int categoryCount = sameNameOrder(kind, &order);
  uint32_t nameMask = masksFor(FindModeFile).name;
  for (int c = 0; c < categoryCount; ++c) {
    if ((nameMask & (1u << order[c])) == 0) continue;
    for (PathItemInfo* item = record->head(order[c]); item != nullptr; item = item->nextSameName) {
      if (test.caseFlag && !(item->nameInfo == record && item->nameIndex == wanted) &&
          strcmp(item->exactName(), parts.baseName) != 0) {
        continue;
      }
      if (item->isFile() && !item->hasFlag(kItemConfirmed))
        return false;  // confirming asks the host
      int index = matchExtension(test, item);
      if (index == 0) continue;
      PathAllDirItemInfo* dir = candidateDir(item);
      Verdict verdict = acceptCandidate(test, item, dir, fullName, false);
      if (verdict == Verdict::NeedsHost) return false;
      if (verdict == Verdict::Rejected) continue;
      setDir(outDir, dir);
      *result = index;
      return true;
    }
  }
  *result = reportMiss(path, outDir, fullName);
  return true;
}
