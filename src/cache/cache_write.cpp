// Writing the frozen toolbox directories of a path to a toolbox path cache
// file. Only the directory items already in memory are read: no directory
// is listed or refreshed.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "bxkpath.h"
#include "cache/replacing_file.h"
#include "cache/toolbox_cache.h"
#include "dir/items.h"
#include "host/limits.h"
#include "names/path_strings.h"
#include "path/path_mgr.h"
#include "search/search.h"

char cacheEntryLetter(int kind, int attribute, const char* name) {
  if (kind == 2) {
    size_t length = strlen(name);
    bool program = length >= 3 && name[length - 2] == '.' &&
                   (name[length - 1] == 'k' || name[length - 1] == 'p');
    if (program && attribute == 1) return 'C';
    if (program && attribute == 2) return 'N';
    return 'F';
  }
  return kind == 1 ? 'd' : 'U';
}

namespace {

// One file being written: where, how much of each full name the relative
// names leave out (the prefix and the separator after it), and whether a
// name met so far cannot go into the file.
struct CacheWriter {
  ReplacingFile* file;
  size_t skip;
  bool refused;
};

// Whether the reader would give name back as it stands: it ends a name at
// a double quote, reads a backslash as '/', takes the byte 0xFF for the end
// of the file, and rejects an entry name holding '/' (a directory's
// relative name holds its separators).
bool readsBack(const char* name, bool entry) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\' || *c == 0xFF || (entry && *c == '/')) return false;
  }
  return true;
}

// The directory's name relative to the prefix. The caller has made sure
// the full name is longer than the part left out.
void writeOpening(CacheWriter& w, const kpDir& dir, int width) {
  char name[kFullNameBufferSize];
  kpGetDirName(dir, name);
  size_t length = strlen(name);
  const char* relative = length > w.skip ? name + w.skip : name + length;
  if (!readsBack(relative, false)) w.refused = true;
  if (w.refused) return;
  w.file->print("%*c<D name=\"%s\">\n", width, ' ', relative);
}

// The directory's own files and plain subdirectories at width, then its
// closing line one to the left.
void writeEntries(CacheWriter& w, const kpDir& dir, int width) {
  char name[kFullNameBufferSize];
  kpSearch* slot = nullptr;
  for (;;) {
    int kind = 0;
    int attribute = 0;
    name[0] = '\0';
    if (nextDirectoryEntry(dir.get(), &slot, &kind, &attribute, name) == nullptr) break;
    if (!readsBack(name, true)) w.refused = true;
    if (w.refused) continue;  // the listing runs to its end, which frees its search
    w.file->print("%*c<%c name=\"%s\"/>\n", width, ' ', cacheEntryLetter(kind, attribute, name),
                  name);
  }
  if (!w.refused) w.file->print("%*c</D>\n", width - 1, ' ');
}

bool hasPrivateDir(const kpDir& dir, kpDir* privateDir) {
  *privateDir = kpGetPrivateDir(dir);
  return kpGetDirType(*privateDir) != kpDirNone;
}

// The class or package directory at index of holder's list, or a null
// handle past its end. The writer walks the lists by index: asking
// kpGetMethodDirs or kpGetPackageDirs for the one after each would look the
// previous one up in the list again, O(c^2) for c directories. Nothing
// edits the lists while the file is written (no directory is listed or
// refreshed), so the order is the one those calls give.
template <typename T>
kpDir childDirAt(const kpDir& holder, HostVec<T*> PathAllDirItemInfo::*list, size_t index) {
  const HostVec<T*>& dirs = holder.get()->*list;
  return index < dirs.size() ? kpDir(dirs[index]) : kpDir();
}

void writeClassDirs(CacheWriter& w, const kpDir& holder, int depth) {
  size_t index = 0;
  for (kpDir classDir = childDirAt(holder, &PathAllDirItemInfo::classDirs, index);
       kpGetDirType(classDir) != kpDirNone;
       classDir = childDirAt(holder, &PathAllDirItemInfo::classDirs, ++index)) {
    writeOpening(w, classDir, depth + 1);
    kpDir privateDir;
    if (hasPrivateDir(classDir, &privateDir)) {
      writeOpening(w, privateDir, depth + 1);
      writeEntries(w, privateDir, depth + 2);
    }
    writeEntries(w, classDir, depth + 2);
  }
}

void writePackageDirs(CacheWriter& w, const kpDir& holder, int depth) {
  size_t index = 0;
  for (kpDir package = childDirAt(holder, &PathAllDirItemInfo::packageDirs, index);
       kpGetDirType(package) != kpDirNone;
       package = childDirAt(holder, &PathAllDirItemInfo::packageDirs, ++index)) {
    writeOpening(w, package, depth);
    writePackageDirs(w, package, depth + 1);
    writeClassDirs(w, package, depth + 1);
    kpDir privateDir;
    if (hasPrivateDir(package, &privateDir)) {
      writeOpening(w, privateDir, depth);
      writeEntries(w, privateDir, depth + 2);
    }
    writeEntries(w, package, depth + 1);
  }
}

void writePathDir(CacheWriter& w, const kpDir& dir) {
  writeOpening(w, dir, 1);
  writeClassDirs(w, dir, 2);
  writePackageDirs(w, dir, 2);
  kpDir privateDir;
  if (hasPrivateDir(dir, &privateDir)) {
    writeOpening(w, privateDir, 2);
    writeEntries(w, privateDir, 3);
  }
  writeEntries(w, dir, 2);
}

// Frozen and below the prefix. A directory whose full name is the prefix
// itself (or no longer than the prefix and its separator) would have an
// empty relative name: the reader would file an empty entry in the
// listing above it, which ends that listing early, and no lookup could
// ever reach it. Such a directory is left out with everything inside it.
bool isWritten(const kpDir& dir, const char* prefix, size_t prefixLength, bool caseSensitive) {
  if (!kpIsFrozen(dir)) return false;
  char name[kFullNameBufferSize];
  kpGetDirName(dir, name);
  if (compareNamePrefix(name, prefix, prefixLength, caseSensitive) != 0) return false;
  return strlen(name) > prefixLength + 1;
}

// Writes the file; *refused tells that a name could not go into it.
bool writeCacheFile(kpPath path, const char* fileName, bool* refused) {
  ReplacingFile file;
  if (!file.open(fileName)) return false;
  kpDir cwd = kpGetCWD(path);
  time_t now = time(nullptr);
  const PathMgr* mgr = path.get();
  const char* prefix =
      mgr != nullptr && mgr->preFrozenPrefix != nullptr ? mgr->preFrozenPrefix : "";
  bool caseSensitive = mgr != nullptr && mgr->caseSensitive;
  size_t prefixLength = strlen(prefix);
  CacheWriter w = {&file, prefixLength + 1, false};

  char date[64] = "";
  if (ctime_r(&now, date) == nullptr) date[0] = '\0';
  file.print("<Brisantex type=\"Path Cache File\" version=\"1.1\" date=\"%.24s\">\n", date);
  // The current directory itself is never written.
  for (kpDir dir = kpGetNextPathDir(cwd); kpGetDirType(dir) != kpDirNone && !w.refused;
       dir = kpGetNextPathDir(dir)) {
    if (isWritten(dir, prefix, prefixLength, caseSensitive)) writePathDir(w, dir);
  }
  *refused = w.refused;
  if (w.refused) return false;  // the temporary file goes with file
  file.print("</Brisantex>\n");
  return file.commit();
}

}  // namespace

// The file appears under its name complete or not at all: it is written
// beside the target and renamed over it, and any write, flush, sync or
// close failure leaves the previous file as it was. So does a name the
// reader could not give back, which would make the whole file fail to
// load (or, in a directory's name, file it elsewhere).
bool kpWritePathToCacheFile(kpPath path, const char* fileName) {
  bool refused = false;
  bool written = writeCacheFile(path, fileName, &refused);
  if (refused) errno = EILSEQ;
  return written;
}
