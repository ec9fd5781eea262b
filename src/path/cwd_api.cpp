// The exported current-directory calls.
#include <string.h>

#include "bxkpath.h"
#include "dir/dir_reader.h"
#include "dir/items.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_info.h"
#include "path/path_mgr.h"

PathAllDirItemInfo* resolveDirFullName(PathMgr* path, const char* name);

namespace {

// Null covers two cases, a path without a list for its current directory and a list that has no
// current directory, so callers test one pointer.
PathDirItemInfo* currentDirOf(PathMgr* mgr) {
  PathInfo* list = mgr->cwdList();
  return list != nullptr ? list->currentDir() : nullptr;
}

// A missing current directory becomes the null directory item, not an empty handle.
// kpGetNextPathDir accepts that item as a starting point, so a walk begun from kpGetCWD still
// works.
kpDir currentOrNull(PathMgr* mgr) {
  PathDirItemInfo* cwd = currentDirOf(mgr);
  return kpDir(cwd != nullptr ? static_cast<PathAllDirItemInfo*>(cwd) : mgr->nullDir());
}

}  // namespace

// The result is a failure text, and null means there is none to report. An unusable path also
// gives null, so null alone does not prove that the directory changed.
const char* kpSetCWDName(kpPath path, const char* name) {
  if (!pathIsUsable(path.get())) return nullptr;
  if (name == nullptr) return "No directory specified";
  PathHold hold(path.get());
  PathInfo* list = path.get()->cwdList();
  return list != nullptr ? list->setCurrentDir(name) : "Failed to change current directory";
}

kpDir kpGetCWD(kpPath path) {
  if (assertPathInvalid(path)) return kpDir();
  return currentOrNull(path.get());
}

// A name that does not fit is cut, not refused: "/usr/lib" with size 5 gives "/usr". Null means
// there is no name to give or no buffer to put it in.
char* kpGetCWDName(kpPath path, char* buffer, unsigned int size) {
  if (!pathIsUsable(path.get()) || size == 0 || buffer == nullptr) return nullptr;
  PathDirItemInfo* cwd = currentDirOf(path.get());
  if (cwd == nullptr || dirTypeOf(cwd) == kpDirNone) return nullptr;
  char full[kFullNameBufferSize];
  cwd->fullName(full);
  size_t length = strlen(full);
  // One byte is kept for the NUL. Size 0 was turned away above, so size - 1 cannot wrap.
  if (length >= size) length = size - 1;
  memcpy(buffer, full, length);
  buffer[length] = '\0';
  return buffer;
}

void kpHideCWD(kpPath path, bool hide) {
  if (assertPathInvalid(path)) return;
  PathMgr* mgr = path.get();
  PathDirItemInfo* cwd = currentDirOf(mgr);
  if (cwd == nullptr) return;
  PathHold hold(mgr);
  mgr->setFlag(kCwdHidden, hide);
  // Only hiding acts on the entries; showing the directory again just resets the flag and reads
  // nothing here.
  if (hide) cwd->clearChildren();
}

bool kpIsCWDOnPath(kpPath path) {
  if (assertPathInvalid(path)) return false;
  PathMgr* mgr = path.get();
  PathDirItemInfo* cwd = currentDirOf(mgr);
  PathInfo* list = mgr->cwdList();
  return cwd != nullptr && list != nullptr && list->findOnList(cwd->fullNameText) != nullptr;
}

// Searches the path directories filed under the same name for one that is on the list and has the
// same full name; the first such item decides, and the answer is whether it sits in slot 0.
bool kpIsPathDirAlsoCWD(const kpDir& dir) {
  if (kpGetDirType(dir) != kpDirPath) return false;
  PathDirItemInfo* self = static_cast<PathDirItemInfo*>(dir.get());
  if (self->nameInfo == nullptr) return false;
  for (PathItemInfo* item = self->nameInfo->head(NameCategoryPathDirs); item != nullptr;
       item = item->nextSameName) {
    PathDirItemInfo* other = item->asPathDir();
    if (other == nullptr || other->position < 0) continue;
    // Items share a record by their key, so "/a/lib" and "/b/lib" are both under "lib" and only
    // the full names tell them apart.
    if (compareNames(other->fullNameText, self->fullNameText, self->path->caseSensitive) != 0) {
      continue;
    }
    return other->position == 0;
  }
  return false;
}

// Answers only for names whose directory part is on the path and whose last component is known
// there as a file item. The host is then asked about each such item, and any other name gives
// false without asking it.
bool kpCheckIsDir(kpPath path, const char* name) {
  if (assertPathInvalid(path)) return false;
  if (name == nullptr || name[0] == '\0') return false;
  PathMgr* mgr = path.get();
  size_t dirLength = 0;
  const char* last = lastPathComponent(name, &dirLength);
  // Length 0 means the name has no '/', so there is no directory to search. The upper bound leaves
  // room for the NUL in dirPart.
  if (dirLength == 0 || dirLength >= kFullNameBufferSize) return false;
  char dirPart[kFullNameBufferSize];
  memcpy(dirPart, name, dirLength);
  dirPart[dirLength] = '\0';
  PathNameInfo* record = PathNameInfo::lookup(mgr, pathDirKey(dirPart));
  if (record == nullptr) return false;
  PathDirItemInfo* holder = nullptr;
  for (PathItemInfo* item = record->head(NameCategoryPathDirs); item != nullptr;
       item = item->nextSameName) {
    PathDirItemInfo* dir = item->asPathDir();
    if (dir != nullptr && dir->position >= 0 &&
        compareNames(dir->fullNameText, dirPart, mgr->caseSensitive) == 0) {
      holder = dir;
      break;
    }
  }
  if (holder == nullptr) return false;
  char full[kFullNameBufferSize];
  // A null first argument starts the search, and passing the previous hit continues it, so several
  // entries of the same name are each tried.
  for (PathFileItemInfo* file = holder->nextFileNamed(nullptr, last, mgr->caseSensitive);
       file != nullptr; file = holder->nextFileNamed(file, last, mgr->caseSensitive)) {
    if (file->hasFlag(kItemConfirmed)) continue;
    fullNameOf(file, full);
    if (mgr->callIsDirectory(full)) return true;
  }
  return false;
}
