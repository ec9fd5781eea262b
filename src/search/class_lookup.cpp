// Class-definition file lookup: whether a class name resolves to a
// class-definition file on a path, and which file that is. A class lives in
// an @Name directory holding Name.ext, or in a file Name.ext directly in a
// path directory; pkg.sub.Name is looked for inside +pkg/+sub. Whether a
// program file is a class definition is the host's decision (its callback),
// remembered on the file entry so that each entry costs at most one call.
#include <string.h>

#include "bxkpath.h"
#include "dir/items.h"
#include "dir/name_info.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/path_mgr.h"
#include "search/search.h"

PathAllDirItemInfo* resolveDirFullName(PathMgr* path, const char* normalizedName);

namespace {

// classdefState values of a file entry (0: not yet known).
constexpr uint32_t kClassdefYes = 1;
constexpr uint32_t kClassdefNo = 2;

kpIsClassFcn gIsClassFcn = nullptr;

// The only extensions whose files can be class definitions.
const char* const kClassFileExtensions[] = {"k", "p", nullptr};

// Asks the host whether the file of that name is a class definition and
// remembers the answer. Without a callback nothing is learnt.
bool testClassdefFile(PathFileItemInfo* entry, const char* name) {
  if (gIsClassFcn == nullptr) return false;
  if (gIsClassFcn(name)) {
    entry->classdefState = kClassdefYes;
    return true;
  }
  entry->classdefState = kClassdefNo;
  return false;
}

// Index of entry's extension in a null-terminated list, or -1.
int extensionRank(const PathMgr* path, PathFileItemInfo* entry, const char* const* extensions) {
  if (extensions == nullptr) return -1;
  const char* extension = entry->getExtension();
  for (int i = 0; extensions[i] != nullptr; ++i) {
    if (compareNames(extension, extensions[i], path->caseSensitive) == 0) return i;
  }
  return -1;
}

// Items examined by the by-name file lookups below, since the process
// started.
uint64_t gFilesExamined = 0;

// The same-name lists that hold file entries.
const int kFileCategories[] = {NameCategoryTopFiles, NameCategoryPrivateFiles,
                               NameCategoryNestedFiles};

// Calls visit for every file of dir that name stands for (fileCarriesName
// with exact case), reached through the same-name lists of its base name
// and in their order, not the directory's. The lists cost the items that
// carry the name; once they hold more than dir holds files, the walk stops
// and gives false: the directory's own vector is then the shorter way.
template <typename Visit>
bool forEachFileNamed(PathAllDirItemInfo* dir, const char* name, Visit visit) {
  const char* dot = strrchr(name, '.');
  size_t baseLength = dot != nullptr ? static_cast<size_t>(dot - name) : strlen(name);
  // No file carries a base name longer than the limit.
  if (baseLength > kMaxBaseNameLength) return true;
  char base[kBaseNameBufferSize];
  memcpy(base, name, baseLength);
  base[baseLength] = '\0';
  PathNameInfo* record = PathNameInfo::lookup(dir->path, base);
  if (record == nullptr) return true;
  size_t budget = dir->files.size() + 1;
  for (int category : kFileCategories) {
    for (PathItemInfo* item = record->head(category); item != nullptr; item = item->nextSameName) {
      if (budget-- == 0) return false;
      ++gFilesExamined;
      PathFileItemInfo* file = item->asFile();
      if (file == nullptr || file->parent != dir ||
          !fileCarriesName(file, name, dot, baseLength, true)) {
        continue;
      }
      visit(file);
    }
  }
  return true;
}

// The file named name (any extension) of dir with the greatest rank in the
// caller's list; the first of equal ranks in the directory's order stays,
// unranked files never win.
PathFileItemInfo* bestClassFile(PathAllDirItemInfo* dir, const char* name,
                                const char* const* extensions) {
  PathFileItemInfo* best = nullptr;
  int bestRank = -1;
  bool tied = false;  // another file has best's rank: only the vector tells which comes first
  bool walked = forEachFileNamed(dir, name, [&](PathFileItemInfo* file) {
    int rank = extensionRank(pathOf(dir->path), file, extensions);
    if (rank > bestRank) {
      best = file;
      bestRank = rank;
      tied = false;
    } else if (rank == bestRank && rank >= 0) {
      tied = true;
    }
  });
  if (walked && !tied) return best;
  best = nullptr;
  bestRank = -1;
  gFilesExamined += dir->files.size();
  for (PathFileItemInfo* file = dir->nextFileNamed(nullptr, name, true); file != nullptr;
       file = dir->nextFileNamed(file, name, true)) {
    int rank = extensionRank(pathOf(dir->path), file, extensions);
    if (rank > bestRank) {
      best = file;
      bestRank = rank;
    }
  }
  return best;
}

// Whether a found file is a class definition, asking the host only while
// the answer is unknown and the extension can hold one at all.
bool checkClassdefCandidate(PathFileItemInfo* entry) {
  if (entry->classdefState == kClassdefNo) return false;
  if (entry->classdefState == kClassdefYes) return true;
  if (extensionRank(pathOf(entry->owningPath()), entry, kClassFileExtensions) < 0) {
    entry->classdefState = kClassdefNo;
    return false;
  }
  char full[kFullNameBufferSize];
  fullNameOf(entry, full);
  return testClassdefFile(entry, full);
}

// The file entry of dir whose name and extension are exactly entryName:
// a name without a '.' stands for a file without extension only, not for
// every file of that base name. Of two such entries (a listing that named
// a file twice) the directory's first.
PathFileItemInfo* fileNamedExactly(PathAllDirItemInfo* dir, const char* entryName) {
  bool withExtension = strrchr(entryName, '.') != nullptr;
  PathFileItemInfo* found = nullptr;
  bool twice = false;
  bool walked = forEachFileNamed(dir, entryName, [&](PathFileItemInfo* file) {
    if (!withExtension && file->getExtension() != nullptr) return;
    twice = twice || found != nullptr;
    if (found == nullptr) found = file;
  });
  if (walked && !twice) return found;
  gFilesExamined += dir->files.size();
  for (PathFileItemInfo* file = dir->nextFileNamed(nullptr, entryName, true); file != nullptr;
       file = dir->nextFileNamed(file, entryName, true)) {
    if (withExtension || file->getExtension() == nullptr) return file;
  }
  return nullptr;
}

// Items in the current directory are passed over while the current
// directory is itself a class or package directory.
class SkipRule {
 public:
  explicit SkipRule(PathMgr* path) {
    PathInfo* list = path->cwdList();
    PathDirItemInfo* cwd = list != nullptr ? list->currentDir() : nullptr;
    if (cwd != nullptr) {
      const char* own = cwd->exactName();
      if (own != nullptr && (own[0] == '+' || own[0] == '@')) skipped_ = cwd;
    }
  }
  bool skips(const PathItemInfo* item) const {
    return skipped_ != nullptr && item->pathDir() == skipped_;
  }

 private:
  PathDirItemInfo* skipped_ = nullptr;
};

// A name without '.': a class directory @N or a class-definition file N.ext
// directly in a path directory, whichever comes first on the path.
PathFileItemInfo* resolvePlainClassFile(PathMgr* path, const char* name,
                                        const char* const* extensions) {
  PathNameInfo* record = PathNameInfo::lookup(path, name);
  if (record == nullptr) return nullptr;
  SkipRule skipRule(path);

  PathFileItemInfo* inClassDir = nullptr;
  for (PathItemInfo* item = record->head(NameCategoryTopClasses); item != nullptr;
       item = item->nextSameName) {
    if (skipRule.skips(item) || !item->isAllDir()) continue;
    inClassDir = bestClassFile(static_cast<PathAllDirItemInfo*>(item), name, extensions);
    if (inClassDir != nullptr) break;
  }

  PathFileItemInfo* plain = nullptr;
  for (PathItemInfo* item = record->head(NameCategoryTopFiles); item != nullptr;
       item = item->nextSameName) {
    PathFileItemInfo* file = item->asFile();
    if (file == nullptr || skipRule.skips(item) || file->parent == nullptr) continue;
    if (extensionRank(path, file, extensions) < 0) continue;
    plain = bestClassFile(file->parent, name, extensions);
    break;
  }

  if (plain != nullptr && checkClassdefCandidate(plain)) {
    if (inClassDir != nullptr && inClassDir->itemPosition() <= plain->itemPosition()) {
      return inClassDir;
    }
    return plain;
  }
  return inClassDir;
}

// A name pkg.sub.Name: looked for in every top-level +pkg in path order,
// descending through +sub, in the class directory @Name there and then as
// a class-definition file Name.ext.
PathFileItemInfo* resolvePackagedClassFile(PathMgr* path, const char* name,
                                           const char* const* extensions) {
  const char* lastDot = strrchr(name, '.');
  const char* className = lastDot + 1;
  if (PathNameInfo::lookup(path, className) == nullptr) return nullptr;

  char* copy = hostStrdup(name);
  if (copy == nullptr) return nullptr;
  char* firstDot = strchr(copy, '.');
  *firstDot = '\0';
  const char* topName = copy;
  // The middle components start behind the first dot and end at the last.
  char* middle = firstDot + 1;
  char* middleEnd = copy + (lastDot - name);
  *middleEnd = '\0';
  bool hasMiddle = firstDot != middleEnd;

  PathFileItemInfo* result = nullptr;
  PathNameInfo* record = PathNameInfo::lookup(path, topName);
  if (record != nullptr) {
    SkipRule skipRule(path);
    bool plainNonClassSeen = false;
    for (PathItemInfo* item = record->head(NameCategoryTopPackages);
         item != nullptr && result == nullptr; item = item->nextSameName) {
      if (skipRule.skips(item) || !item->isAllDir()) continue;
      if (strcmp(item->exactName(), topName) != 0) continue;
      PathAllDirItemInfo* dir = static_cast<PathAllDirItemInfo*>(item);
      if (hasMiddle) {
        // Walk +sub components one at a time, restoring each cut dot.
        char* component = middle;
        for (;;) {
          char* dot = strchr(component, '.');
          if (dot != nullptr) *dot = '\0';
          dir = dir->findPackageDir(component);
          if (dot != nullptr) *dot = '.';
          if (dir == nullptr || dot == nullptr) break;
          component = dot + 1;
        }
        if (dir == nullptr) continue;
      }
      PathClassDirItemInfo* classDir = dir->findClassDir(className);
      if (classDir != nullptr) {
        result = bestClassFile(classDir, className, extensions);
        if (result != nullptr) break;
      }
      if (plainNonClassSeen) continue;
      PathFileItemInfo* file = bestClassFile(dir, className, extensions);
      if (file == nullptr) continue;
      if (checkClassdefCandidate(file)) {
        result = file;
      } else {
        plainNonClassSeen = true;
      }
    }
  }
  hostFree(copy);
  return result;
}

// The class-definition file of className, checked; null when there is none.
PathFileItemInfo* findClassDefinition(kpPath& path, const char* className,
                                      const char** extensions) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr) || className == nullptr) return nullptr;
  PathFileItemInfo* found = strchr(className, '.') != nullptr
                                ? resolvePackagedClassFile(mgr, className, extensions)
                                : resolvePlainClassFile(mgr, className, extensions);
  if (found == nullptr || !checkClassdefCandidate(found)) return nullptr;
  return found;
}

}  // namespace

uint64_t classLookupFilesExamined() { return gFilesExamined; }

void kpSetIsClassFcn(kpIsClassFcn isClass) { gIsClassFcn = isClass; }

bool kpIsFileClassdef(kpPath path, const char* fileName) {
  PathMgr* mgr = path.get();
  if (!pathIsUsable(mgr) || fileName == nullptr) return false;
  size_t dirLength = 0;
  const char* entryName = lastPathComponent(fileName, &dirLength);
  if (entryName == nullptr || dirLength == 0 || dirLength >= kFullNameBufferSize) return false;
  char dirPart[kFullNameBufferSize];
  memcpy(dirPart, fileName, dirLength);
  dirPart[dirLength] = '\0';
  // Private, class, package and path directories; a plain subdirectory's
  // entries are not held, so it never gives a hit.
  PathAllDirItemInfo* dir = resolveDirFullName(mgr, dirPart);
  if (dir == nullptr) return false;
  PathFileItemInfo* entry = fileNamedExactly(dir, entryName);
  if (entry == nullptr) return false;
  if (entry->classdefState == kClassdefNo) return false;
  if (entry->classdefState == kClassdefYes) return true;
  return testClassdefFile(entry, fileName);
}

bool kpDoesClassFileExist(kpPath path, const char* className, const char** extensions) {
  return findClassDefinition(path, className, extensions) != nullptr;
}

bool kpGetClassFile(kpPath path, const char* className, char* out, int outSize,
                    const char** extensions) {
  // A buffer of no bytes is never written; the answer is still given.
  bool writable = out != nullptr && outSize > 0;
  if (writable) out[0] = '\0';
  PathFileItemInfo* found = findClassDefinition(path, className, extensions);
  if (found == nullptr) return false;
  if (!writable) return true;
  char full[kFullNameBufferSize];
  fullNameOf(found, full);
  size_t limit = static_cast<size_t>(outSize) - 1;
  if (kpIsAbsolutePath(full)) {
    size_t length = strlen(full);
    if (length > limit) length = limit;
    memcpy(out, full, length);
    out[length] = '\0';
  } else if (limit > 0) {
    kpFullPath(out, full, limit);
  }
  return true;
}
