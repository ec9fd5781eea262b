// Reading a listing from the host and classifying its entries.
#include "dir/dir_reader.h"

#include <malloc.h>
#include <string.h>

#include "dir/items.h"
#include "dir/name_info.h"
#include "dir/path_view.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/messages.h"
#include "names/path_strings.h"

namespace {

char emptyListing[2] = {0, 0};

// Bytes of a host buffer that may be read (it comes from malloc).
size_t usableBytes(const void* block) {
  return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

// True when the directory at position 0 has exactly this full name.
bool namesHiddenCurrentDir(PathView* path, const char* dirName) {
  PathNameInfo* record = PathNameInfo::lookup(path, pathDirKey(dirName));
  if (record == nullptr) return false;
  for (PathItemInfo* item = record->head(NameCategoryPathDirs); item != nullptr;
       item = item->nextSameName) {
    PathDirItemInfo* dir = item->asPathDir();
    if (dir == nullptr || dir->position < 0) continue;
    if (compareNames(dir->fullNameText, dirName, path->caseSensitive) != 0) continue;
    if (dir->position == 0) return true;
  }
  return false;
}

}  // namespace

void DirReader::close() {
  if (names != emptyListing) hostFree(names);
  hostFree(attributes);
  names = nullptr;
  attributes = nullptr;
  cursor = nullptr;
}

void openListing(DirReader& reader, PathView* path, const char* dirName) {
  reader.close();
  reader.path = path;
  reader.dirName = dirName;
  reader.failed = false;
  bool hidden = path->hasFlag(kCwdHidden) && namesHiddenCurrentDir(path, dirName);
  if (!hidden) {
    reader.names = path->callReadDirectory(dirName, &reader.attributes);
    reader.failed = reader.names == nullptr;
  }
  if (reader.names == nullptr) {
    reader.names = static_cast<char*>(hostCalloc(1, 1));
    if (reader.names == nullptr) {
      sendError("Cannot allocate memory", nullptr);
      reader.names = emptyListing;
      reader.failed = true;
    }
  }
  reader.cursor = reader.names;
  reader.cursorLength = 0;
  reader.index = 0;
  reader.ahead = reader.names == emptyListing ? nullptr : reader.names;
  reader.aheadIndex = 0;
  reader.namesBytes =
      reader.names == emptyListing ? sizeof emptyListing : usableBytes(reader.names);
  reader.attributeCount = usableBytes(reader.attributes) / sizeof(unsigned short);
  reader.dirNameLength = strlen(dirName);
}

namespace {

// Length of the name at the cursor, or -1 when the host's buffer ends
// before its NUL (a malformed listing ends the walk).
long nameLengthAtCursor(const DirReader& reader) {
  if (reader.names == emptyListing) return reader.cursor == emptyListing ? 0 : -1;
  size_t total = reader.namesBytes;
  size_t offset = static_cast<size_t>(reader.cursor - reader.names);
  if (offset >= total) return -1;
  const void* nul = memchr(reader.cursor, '\0', total - offset);
  return nul ? static_cast<const char*>(nul) - reader.cursor : -1;
}

// Steps the cursor over names beginning with '.', counting them.
bool skipDotNames(DirReader& reader) {
  for (;;) {
    long length = nameLengthAtCursor(reader);
    if (length < 0) return false;
    if (reader.cursor[0] != '.') {
      reader.cursorLength = static_cast<size_t>(length);
      return true;
    }
    reader.cursor += length + 1;
    ++reader.index;
  }
}

bool classifyAtCursor(DirReader& reader) {
  if (!skipDotNames(reader)) {
    reader.entry = emptyListing;
    reader.kind = EntryUnknown;
    return false;
  }
  reader.entry = reader.cursor;
  classifyEntry(reader);
  return reader.cursor[0] != '\0';
}

}  // namespace

bool firstEntry(DirReader& reader) { return classifyAtCursor(reader); }

bool nextEntry(DirReader& reader) {
  // The walk stopped at the listing's end, or the cursor's name was
  // measured when the walk reached it.
  if (reader.entry == emptyListing || reader.cursorLength == 0) return false;
  reader.cursor += reader.cursorLength + 1;
  ++reader.index;
  return classifyAtCursor(reader);
}

int32_t classifyDirName(const PathView* path, const char* name) {
  bool special =
      (name[0] == '+' || name[0] == '@') && name[1] != '\0' && strchr(name, '.') == nullptr;
  if (special) return name[0] == '+' ? EntryPackageDir : EntryClassDir;
  if ((name[0] == 'p' || name[0] == 'P') &&
      compareNames(name, "private", path->reservedNameCaseSensitive) == 0) {
    return EntryPrivateDir;
  }
  return EntryPlainDir;
}

void classifyEntry(DirReader& reader) {
  reader.kind = EntryUnknown;
  reader.confirmed = 1;
  reader.attribute = 0;
  const char* name = reader.cursor;
  if (name == nullptr || name[0] == '\0') return;

  if (reader.attributes != nullptr && static_cast<size_t>(reader.index) < reader.attributeCount) {
    unsigned short word = reader.attributes[reader.index];
    if (word & 0x4000) {
      reader.kind = classifyDirName(reader.path, name);
    } else if (word & 0x8000) {
      reader.kind = EntryFile;
      reader.attribute = (word & 0x0001) ? 1 : (word & 0x0002) ? 2 : 0;
    }
  }
  if (reader.kind == EntryUnknown) {
    reader.kind = classifyDirName(reader.path, name);
    if (reader.kind == EntryPlainDir) {
      reader.kind = EntryFile;
      reader.attribute = 0;
      reader.confirmed = 0;
    }
  }

  size_t nameLength = reader.cursorLength;
  size_t dirLength = reader.dirNameLength;
  bool isDirKind = reader.kind != EntryFile;
  // Entries whose names the library could not hold are not filed.
  if (dirLength + 1 + nameLength > (isDirKind ? kMaxDirNameLength : kMaxFullNameLength)) {
    reader.kind = EntryUnknown;
    return;
  }
  if (reader.kind == EntryClassDir || reader.kind == EntryPackageDir ||
      reader.kind == EntryPrivateDir) {
    char probe[kDirNameBufferSize];
    memcpy(probe, reader.dirName, dirLength + 1);
    kpConcatPathSubdir(probe, name);
    if (!reader.path->callIsDirectory(probe)) {
      reader.kind = EntryFile;
      reader.attribute = 0;
      reader.confirmed = 0;
    }
  }
  reader.entry = const_cast<char*>(name);
  if (reader.kind == EntryClassDir || reader.kind == EntryPackageDir) ++reader.entry;
}

void warmAhead(DirReader& reader) {
  // A table that still fits the cache gains nothing: the walk then skips
  // the hashing, and a look-ahead left behind starts again at the cursor.
  if (!reader.path->nameTable.outgrowsCache()) return;
  if (reader.ahead != nullptr && reader.aheadIndex < reader.index) {
    reader.ahead = reader.cursor;
    reader.aheadIndex = reader.index;
  }
  int32_t until = reader.index + static_cast<int32_t>(kListingWarmDistance);
  while (reader.ahead != nullptr && reader.aheadIndex <= until) {
    size_t offset = static_cast<size_t>(reader.ahead - reader.names);
    size_t room = offset < reader.namesBytes ? reader.namesBytes - offset : 0;
    size_t length = 0;
    // The key an entry is filed under is its lower-cased base name.
    uint32_t hash = hashLowerBaseName(reader.ahead, room, &length);
    if (length == 0 || length == room) {  // the listing's end, or a malformed one
      reader.ahead = nullptr;
      return;
    }
    if (reader.ahead[0] != '.') reader.path->nameTable.prefetch(hash);
    reader.ahead += length + 1;
    ++reader.aheadIndex;
  }
}
