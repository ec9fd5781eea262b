// File entries and plain subdirectory entries, and the slots they live in.
#include <string.h>

#include <new>

#include "dir/items.h"
#include "dir/slab_pool.h"
#include "host/host.h"
#include "host/limits.h"

// Both kinds of entry are built in blocks of kEntrySlotSize bytes from one pool, so a field added
// to either must still fit, or construction would write into the neighbouring slot.
static_assert(sizeof(PathFileItemInfo) <= kEntrySlotSize, "a file entry fits its slot");
static_assert(sizeof(PathSubDirItemInfo) <= kEntrySlotSize, "a subdirectory entry fits a slot");

namespace {

SlabPool slots(kEntrySlotSize, kSlabBlockBytes);

// An empty extension is kept as this text, which no extension can be (it
// follows the last dot).
constexpr char kEmptyExtensionMark[] = ".";

}  // namespace

SlabPool& entrySlots() { return slots; }

// Splits at the last dot, unless that dot is the first character: "a.b.c" gives "a.b" and "c",
// "a." gives "a" and "", ".rc" gives ".rc" and null. The extension points into entryName, so it
// lives only as long as that text.
bool PathFileItemInfo::splitEntryName(const char* entryName, char* base, const char** extension) {
  const char* dot = strrchr(entryName, '.');
  bool hasExtension = dot != nullptr && dot != entryName;
  size_t baseLength = hasExtension ? static_cast<size_t>(dot - entryName) : strlen(entryName);
  *extension = hasExtension ? dot + 1 : nullptr;
  if (baseLength > kMaxBaseNameLength) return false;
  memcpy(base, entryName, baseLength);
  base[baseLength] = '\0';
  return true;
}

PathFileItemInfo* PathFileItemInfo::create(PathView* path, PathAllDirItemInfo* parentDir,
                                           const char* baseName, const char* extension,
                                           bool confirmed, uint32_t state) {
  size_t length = extension != nullptr ? strlen(extension) : 0;
  // The constructor repeats this length test to choose where the text goes, so the two must stay
  // in step.
  void* storage = length > kMaxShortExtensionLength
                      ? hostCalloc(1, sizeof(PathFileItemInfo) + length + 1)
                      : slots.allocate();
  if (storage == nullptr) return nullptr;
  return ::new (storage) PathFileItemInfo(path, parentDir, baseName, extension, confirmed, state);
}

void PathFileItemInfo::destroy(PathFileItemInfo* file) {
  // Read before the destructor ends the entry's life; it tells which allocator the block came
  // from.
  bool ownBlock = file->extensionOnHeap();
  file->~PathFileItemInfo();
  if (ownBlock) {
    hostFree(file);
  } else {
    slots.release(file);
  }
}

PathFileItemInfo::PathFileItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                   const char* baseName, const char* extension, bool confirmed,
                                   uint32_t state)
    : PathItemInfo(ItemClass::File, path, parentDir, baseName, confirmed), shortExtension_() {
  if (extension != nullptr) {
    size_t length = strlen(extension);
    if (length == 0) {
      memcpy(shortExtension_, kEmptyExtensionMark, sizeof kEmptyExtensionMark);
    } else if (length <= kMaxShortExtensionLength) {
      memcpy(shortExtension_, extension, length + 1);
    } else {
      // create made the block long enough for the text.
      memcpy(reinterpret_cast<char*>(this + 1), extension, length + 1);
      setFlag(kItemLongExtension, true);
    }
  }
  // The field is two bits wide, so only values 0 to 3 survive.
  classdefState = static_cast<uint8_t>(state);
  // Comes last, so the entry has its extension and state before it shows up in a list.
  linkIn();
}

const char* PathFileItemInfo::extension() const {
  // Must be tested first: a long extension leaves shortExtension_ all zero, which the next test
  // takes for no extension.
  if (extensionOnHeap()) return reinterpret_cast<const char*>(this + 1);
  if (shortExtension_[0] == '\0') return nullptr;
  if (strcmp(shortExtension_, kEmptyExtensionMark) == 0) return "";
  return shortExtension_;
}

// The buffer needs room for the base name, the dot, the extension and the NUL.
char* PathFileItemInfo::fileName(char* buffer) {
  strcpy(buffer, exactName());
  const char* ext = extension();
  if (ext != nullptr) {
    strcat(buffer, ".");
    strcat(buffer, ext);
  }
  return buffer;
}

bool PathFileItemInfo::carriesEntryName(const char* entryName) {
  const char* entry = entryName ? entryName : "";
  const char* exact = exactName();
  const char* ext = extension();
  if (ext == nullptr) return strcmp(exact, entry) == 0;
  size_t exactLength = strlen(exact);
  // Equality over exactLength characters proves entry is at least that long, so reading
  // entry[exactLength] stays within its text.
  return strncmp(exact, entry, exactLength) == 0 && entry[exactLength] == '.' &&
         strcmp(entry + exactLength + 1, ext) == 0;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor.
void* PathSubDirItemInfo::operator new(size_t) noexcept { return slots.allocate(); }
void PathSubDirItemInfo::operator delete(void* block) { slots.release(block); }

PathSubDirItemInfo::PathSubDirItemInfo(PathView* path, PathAllDirItemInfo* parentDir,
                                       const char* name, bool confirmed)
    : PathItemInfo(ItemClass::SubDir, path, parentDir, name, confirmed) {
  linkIn();
}
