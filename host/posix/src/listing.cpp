// Directory listings for the library: every entry read with readdir, its
// name appended to one buffer, an index of offsets sorted by byte value
// eight bytes at a time,
// and the attribute word taken from the entry type readdir gives (fstatat
// only for links and unknown types). Every error of opendir, readdir and
// fstatat is seen: a listing that could not be read whole is a failure
// (null) with a warning, never a shorter listing.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "../include/bxkpath/posix_host.h"
#include "allocation.h"
#include "dir_cycles.h"
#include "posix_limits.h"
#include "warnings.h"

namespace bxposix {

namespace {

// One name of the listing: where it starts in the name buffer, its length,
// its attribute word, and as a big-endian number the eight bytes of the
// name that the sort compares next, so that comparisons never touch the
// names themselves.
struct IndexEntry {
  uint64_t key;
  uint32_t offset;
  uint16_t length;
  uint16_t attribute;
};

constexpr size_t kKeyBytes = sizeof(uint64_t);

// Bytes from..from+8 of the name, zero-filled past its end. The name lies
// in a buffer whose bytes up to end may all be read.
uint64_t keyAt(const char* name, size_t length, size_t from, const char* end) {
  uint64_t key = 0;
  if (from >= length) return 0;
  size_t left = length - from;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (name + from + kKeyBytes <= end) {
    // One load, and the bytes past the name's end cleared.
    memcpy(&key, name + from, kKeyBytes);
    key = __builtin_bswap64(key);
    return left >= kKeyBytes ? key : key & ~(~uint64_t{0} >> (8 * left));
  }
  // The bytes there are, zero-filled to eight, read as one number.
  unsigned char bytes[kKeyBytes] = {};
  memcpy(bytes, name + from, std::min(kKeyBytes, left));
  memcpy(&key, bytes, kKeyBytes);
  return __builtin_bswap64(key);
#else
  (void)end;
  for (size_t i = from; i < from + kKeyBytes; ++i) {
    key <<= 8;
    if (i < length) key |= static_cast<unsigned char>(name[i]);
  }
  return key;
#endif
}

// Sorts entries whose names agree before byte from, and whose keys hold
// bytes from..from+8, into byte order: by key, then each run of equal keys
// by the next eight bytes, and so on. A key whose last byte is zero holds
// the end of its name, so a run of such keys is one name (a directory
// never lists a name twice) and needs no further step. Names of at most
// 255 bytes nest at most 32 steps deep.
void sortByChunks(IndexEntry* first, IndexEntry* last, size_t from, const char* names,
                  const char* namesEnd) {
  std::sort(first, last, [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
  while (first != last) {
    IndexEntry* run = first + 1;
    while (run != last && run->key == first->key) ++run;
    if (run - first > 1 && (first->key & 0xff) != 0) {
      for (IndexEntry* e = first; e != run; ++e) {
        e->key = keyAt(names + e->offset, e->length, from + kKeyBytes, namesEnd);
      }
      sortByChunks(first, run, from + kKeyBytes, names, namesEnd);
    }
    first = run;
  }
}

size_t commonPrefixLength(const char* a, const char* b, size_t limit) {
  size_t n = 0;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Collects the names of one directory and turns them into the library's
// listing format. Owns its scratch until destroyed.
class ListingBuilder {
 public:
  ListingBuilder() = default;
  ListingBuilder(const ListingBuilder&) = delete;
  ListingBuilder& operator=(const ListingBuilder&) = delete;
  ~ListingBuilder() {
    free(names_);
    free(index_);
  }

  // False, with errno ENOMEM or EOVERFLOW, when the name cannot be kept.
  bool add(const char* name, size_t length, unsigned short attribute) {
    size_t needed = namesUsed_ + length + 1;
    if (needed + 1 > kMaxListingBytes) {
      errno = EOVERFLOW;
      return false;
    }
    if (!reserveNames(needed) || !reserveIndex(count_ + 1)) {
      errno = ENOMEM;
      return false;
    }
    memcpy(names_ + namesUsed_, name, length + 1);
    index_[count_++] =
        IndexEntry{0, static_cast<uint32_t>(namesUsed_), static_cast<uint16_t>(length), attribute};
    shared_ = count_ == 1 ? length : commonPrefixLength(names_, name, shared_);
    namesUsed_ = needed;
    return true;
  }

  // The sorted listing (names back to back, an empty name at the end) and,
  // when attributes is not null and there are names, the attribute array.
  // Null when memory runs out.
  char* finish(unsigned short** attributes) {
    const char* namesEnd = names_ + namesUsed_;
    for (size_t i = 0; i < count_; ++i) {
      index_[i].key = keyAt(names_ + index_[i].offset, index_[i].length, shared_, namesEnd);
    }
    sortByChunks(index_, index_ + count_, shared_, names_, namesEnd);
    char* listing = static_cast<char*>(allocate(namesUsed_ + 1));
    if (listing == nullptr) return nullptr;
    unsigned short* words = nullptr;
    if (attributes != nullptr && count_ > 0) {
      words = static_cast<unsigned short*>(allocate(count_ * sizeof(unsigned short)));
      if (words == nullptr) {
        free(listing);
        return nullptr;
      }
    }
    char* cursor = listing;
    for (size_t i = 0; i < count_; ++i) {
      memcpy(cursor, names_ + index_[i].offset, index_[i].length + 1u);
      cursor += index_[i].length + 1u;
      if (words != nullptr) words[i] = index_[i].attribute;
    }
    *cursor = '\0';
    if (attributes != nullptr) *attributes = words;
    return listing;
  }

 private:
  bool reserveNames(size_t needed) {
    if (needed <= namesCapacity_) return true;
    size_t capacity = namesCapacity_ != 0 ? namesCapacity_ : kInitialNameBytes;
    while (capacity < needed) capacity *= 2;
    char* grown = static_cast<char*>(reallocate(names_, capacity));
    if (grown == nullptr) return false;
    names_ = grown;
    namesCapacity_ = capacity;
    return true;
  }

  bool reserveIndex(size_t needed) {
    if (needed <= indexCapacity_) return true;
    size_t capacity = indexCapacity_ != 0 ? indexCapacity_ * 2 : kInitialIndexEntries;
    IndexEntry* grown = static_cast<IndexEntry*>(reallocate(index_, capacity * sizeof *index_));
    if (grown == nullptr) return false;
    index_ = grown;
    indexCapacity_ = capacity;
    return true;
  }

  char* names_ = nullptr;
  size_t namesUsed_ = 0;
  size_t namesCapacity_ = 0;
  IndexEntry* index_ = nullptr;
  size_t count_ = 0;
  size_t indexCapacity_ = 0;
  size_t shared_ = 0;  // length of the prefix every name so far shares
};

int statEntry(int dirFd, const char* name, struct stat* st, int flags) {
  int result;
  int interrupted = 0;
  do {
    result = fstatat(dirFd, name, st, flags);
  } while (result != 0 && errno == EINTR && ++interrupted <= kMaxInterruptedRetries);
  return result;
}

// A name that does not lead to anything: a dangling link, a loop of links,
// or an entry removed since readdir gave it.
bool leadsNowhere(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

unsigned short attributeOfMode(mode_t mode) {
  return S_ISDIR(mode) ? KP_POSIX_ATTR_DIRECTORY : KP_POSIX_ATTR_FILE;
}

// The attribute word of one entry; *target is filled (and *examined set)
// when it came from fstatat. Errors other than a name that leads nowhere
// are reported when dirName is not null.
unsigned short entryAttribute(int dirFd, const char* dirName, const char* name, unsigned char type,
                              struct stat* target, bool* examined) {
  *examined = false;
  switch (type) {
    case DT_REG:
      return KP_POSIX_ATTR_FILE;
    case DT_DIR:
      return KP_POSIX_ATTR_DIRECTORY;
    case DT_UNKNOWN:
    case DT_LNK:
      break;
    default:
      return KP_POSIX_ATTR_FILE;  // fifos, sockets and devices list as files
  }
  if (statEntry(dirFd, name, target, 0) == 0) {
    *examined = true;
    return attributeOfMode(target->st_mode);
  }
  int error = errno;
  if (!leadsNowhere(error) && dirName != nullptr) warnCannotExamine(dirName, name, error);
  // A link that leads nowhere is still an entry of the directory; it is no
  // directory.
  if (type == DT_LNK) return KP_POSIX_ATTR_FILE;
  struct stat self;
  if (statEntry(dirFd, name, &self, AT_SYMLINK_NOFOLLOW) == 0) return KP_POSIX_ATTR_FILE;
  return 0;  // gone since readdir: left for the library to decide
}

// True when the entry is a special-named link to a directory that is being
// read already (reported once per link).
bool isCyclicLink(int dirFd, const char* dirName, const char* name, const struct stat& target,
                  AncestorChain& chain) {
  if (!S_ISDIR(target.st_mode) || !isSpecialDirName(name)) return false;
  struct stat link;
  if (statEntry(dirFd, name, &link, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(link.st_mode)) return false;
  if (!chain.contains(target)) return false;
  if (firstReportOf(link)) warnCyclicLink(dirName, name);
  return true;
}

DIR* openDirectory(const char* dirName) {
  DIR* dir;
  int interrupted = 0;
  do {
    dir = opendir(dirName);
  } while (dir == nullptr && errno == EINTR && ++interrupted <= kMaxInterruptedRetries);
  return dir;
}

// Reads every entry into builder; 0 on success, otherwise the errno of the
// failure.
int readEntries(DIR* dir, const char* dirName, ListingBuilder& builder) {
  int fd = dirfd(dir);
  AncestorChain chain(fd, dirName);
  int interrupted = 0;
  for (;;) {
    errno = 0;
    struct dirent* d = readdir(dir);
    if (d == nullptr) {
      if (errno == 0) return 0;
      if (errno == EINTR && ++interrupted <= kMaxInterruptedRetries) continue;
      return errno;
    }
    if (d->d_name[0] == '.') continue;  // never entries of a directory
    unsigned short attribute;
    if (d->d_type == DT_REG) {  // most entries: nothing to examine
      attribute = KP_POSIX_ATTR_FILE;
    } else {
      struct stat target;
      bool examined;
      attribute = entryAttribute(fd, dirName, d->d_name, d->d_type, &target, &examined);
      if (examined && isCyclicLink(fd, dirName, d->d_name, target, chain)) continue;
    }
    if (!builder.add(d->d_name, strlen(d->d_name), attribute)) return errno;
  }
}

}  // namespace

}  // namespace bxposix

unsigned short kpPosixEntryAttribute(int dirFd, const char* entryName, unsigned char direntType) {
  struct stat target;
  bool examined;
  return bxposix::entryAttribute(dirFd, nullptr, entryName, direntType, &target, &examined);
}

char* kpPosixReadDirectory(kpPath, const char* dirName, unsigned short** entryAttributes) {
  if (entryAttributes != nullptr) *entryAttributes = nullptr;
  if (dirName == nullptr) return nullptr;
  DIR* dir = bxposix::openDirectory(dirName);
  if (dir == nullptr) {
    // A name that is missing or no directory is reported by the library's
    // own accessibility test; anything else is a refused listing.
    if (errno != ENOENT && errno != ENOTDIR) bxposix::warnCannotRead(dirName, errno);
    return nullptr;
  }
  bxposix::ListingBuilder builder;
  int error = bxposix::readEntries(dir, dirName, builder);
  closedir(dir);
  if (error != 0) {
    bxposix::warnCannotRead(dirName, error);
    return nullptr;
  }
  char* listing = builder.finish(entryAttributes);
  if (listing == nullptr) bxposix::warnCannotRead(dirName, ENOMEM);
  return listing;
}
