// Name records: interning names and their letter-case variants.
#include "dir/name_info.h"

#include <string.h>

#include "dir/items.h"
#include "dir/path_view.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/string_hash_table.h"

void* PathNameInfo::operator new(size_t size, size_t extra) noexcept {
  return hostCalloc(1, size + extra);
}
void PathNameInfo::operator delete(void* block) { hostFree(block); }
void PathNameInfo::operator delete(void* block, size_t) { hostFree(block); }

PathNameInfo::~PathNameInfo() {
  for (uint32_t i = 0; i < otherCount_; ++i) hostFree(others_[i]);
  hostFree(others_);
  hostFree(spread_);
}

SameNameList* PathNameInfo::listFor(int category) {
  if (category < 0 || category >= kNameCategoryCount) return nullptr;
  if (spread_ != nullptr) return &spread_[category];
  if (soleCategory_ < 0 || sole_.head == nullptr) {
    soleCategory_ = static_cast<int8_t>(category);
    return &sole_;
  }
  if (category == soleCategory_) return &sole_;
  void* block = hostCalloc(kNameCategoryCount, sizeof(SameNameList));
  if (block == nullptr) return nullptr;
  spread_ = static_cast<SameNameList*>(block);
  spread_[soleCategory_] = sole_;
  sole_ = SameNameList();
  soleCategory_ = -1;
  return &spread_[category];
}

void PathNameInfo::listEmptied(int category) {
  if (spread_ == nullptr && category == soleCategory_ && sole_.head == nullptr) {
    sole_.tail = nullptr;
    soleCategory_ = -1;
  }
}

namespace {

// A lower-cased copy of name and its table hash: on the stack when it
// fits (lower-cased and hashed in one pass), else on the heap.
class LowerKey {
 public:
  explicit LowerKey(const char* name) {
    length_ = lowerCopyHashed(name, stack_, sizeof stack_, &hash_);
    if (length_ < sizeof stack_) {
      text_ = stack_;
      return;
    }
    length_ = strlen(name);
    heap_ = static_cast<char*>(hostMalloc(length_ + 1));
    text_ = heap_;
    if (text_ == nullptr) return;
    memcpy(text_, name, length_ + 1);
    lowerCaseInPlace(text_);
    hash_ = StringHashTable::hashKey(text_);
  }
  ~LowerKey() {
    if (heap_ != nullptr) hostFree(heap_);
  }
  const char* text() const { return text_; }
  size_t length() const { return length_; }  // of text() and of the name
  uint32_t hash() const { return hash_; }

 private:
  char stack_[kStackKeyBufferSize];
  char* heap_ = nullptr;
  char* text_ = nullptr;
  size_t length_ = 0;
  uint32_t hash_ = 0;
};

}  // namespace

PathNameInfo* PathNameInfo::lookup(PathView* path, const char* name) {
  if (path == nullptr || name == nullptr) return nullptr;
  LowerKey key(name);
  if (key.text() == nullptr) return nullptr;
  return path->nameTable.findHashed(key.text(), key.hash());
}

PathNameInfo* PathNameInfo::findOrCreate(PathView* path, const char* name) {
  if (path == nullptr || name == nullptr) return nullptr;
  LowerKey key(name);
  if (key.text() == nullptr) return nullptr;
  uint32_t hash = key.hash();
  uint32_t vacant = 0;
  PathNameInfo* record = path->nameTable.findHashed(key.text(), hash, &vacant);
  if (record != nullptr) return record;
  size_t length = key.length();
  if (length > UINT16_MAX) return nullptr;  // longer than any name the library holds
  bool firstIsKey = memcmp(key.text(), name, length) == 0;
  record = new (firstIsKey ? length + 1 : 2 * (length + 1)) PathNameInfo();
  if (record == nullptr) return nullptr;
  char* text = reinterpret_cast<char*>(record + 1);
  record->keyLength = static_cast<uint16_t>(length);
  record->firstIsKey_ = firstIsKey;
  memcpy(text, key.text(), length + 1);  // the key, already lower-cased
  if (!firstIsKey) memcpy(text + length + 1, name, length + 1);
  if (!path->nameTable.insertAbsentAt(record, hash, vacant)) {  // the table could not grow
    delete record;
    return nullptr;
  }
  record->inTable = true;
  return record;
}

bool PathNameInfo::allHeadsEmpty() const {
  if (spread_ == nullptr) return sole_.head == nullptr;
  for (int category = 0; category < kNameCategoryCount; ++category) {
    if (spread_[category].head != nullptr) return false;
  }
  return true;
}

int32_t PathNameInfo::internExactName(const char* exact) {
  if (strcmp(exactName(0), exact) == 0) return 0;
  for (uint32_t i = 0; i < otherCount_; ++i) {
    if (strcmp(others_[i], exact) == 0) return static_cast<int32_t>(i + 1);
  }
  if (otherCount_ >= static_cast<uint32_t>(INT32_MAX)) return -1;
  // The array holds 4 slots, then twice as many whenever it is full.
  uint32_t n = otherCount_;
  if (n == 0 || (n >= 4 && (n & (n - 1)) == 0)) {
    size_t slots = n == 0 ? 4 : size_t{n} * 2;
    void* grown = hostRealloc(others_, slots * sizeof(char*));
    if (grown == nullptr) return -1;
    others_ = static_cast<char**>(grown);
  }
  char* copy = hostStrdup(exact);
  if (copy == nullptr) return -1;
  others_[otherCount_++] = copy;
  return static_cast<int32_t>(otherCount_);
}

void PathNameInfo::releaseIfUnused(PathView* path) {
  if (!allHeadsEmpty()) return;
  if (inTable) {
    inTable = false;
    if (path != nullptr) path->nameTable.erase(lowerName());
  }
  if (holdCount == 0) delete this;
}

void PathNameInfo::unhold() {
  if (holdCount > 0) --holdCount;
  if (holdCount == 0 && !inTable) delete this;
}
