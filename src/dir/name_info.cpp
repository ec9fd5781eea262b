// Name records: interning names and their letter-case variants.
#include "dir/name_info.h"

#include <string.h>

#include <new>
#include <utility>

#include "dir/items.h"
#include "dir/name_overflow.h"
#include "dir/path_view.h"
#include "dir/slab_pool.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/string_hash_table.h"

static_assert(sizeof(PathNameInfo) <= 24, "a name record's fields fill three words");

namespace {

// One pool per record size that is a multiple of 8, up to the largest
// pooled size; pools[i] serves (i + 1) * 8 bytes.
constexpr uint32_t kNamePoolCount = kNameSlotMaxSize / 8;

template <size_t... I>
struct NamePools {
  SlabPool pools[sizeof...(I)] = {SlabPool((I + 1) * 8, kNameSlabBlockBytes)...};
};

template <size_t... I>
constexpr NamePools<I...> makeNamePools(std::index_sequence<I...>) {
  return NamePools<I...>();
}

auto namePools = makeNamePools(std::make_index_sequence<kNamePoolCount>());

size_t roundedSize(size_t size) { return (size + 7) & ~size_t{7}; }

SlabPool* poolFor(size_t size) {
  size_t rounded = roundedSize(size);
  return rounded <= kNameSlotMaxSize ? &namePools.pools[rounded / 8 - 1] : nullptr;
}

}  // namespace

SlabPool* nameSlots(size_t index) {
  return index < kNamePoolCount ? &namePools.pools[index] : nullptr;
}

void* PathNameInfo::operator new(size_t size, size_t extra) noexcept {
  SlabPool* pool = poolFor(size + extra);
  return pool != nullptr ? pool->allocate() : hostCalloc(1, size + extra);
}

void PathNameInfo::operator delete(void* block) {
  for (SlabPool& pool : namePools.pools) {
    if (pool.release(block)) return;
  }
  hostFree(block);
}

void PathNameInfo::operator delete(void* block, size_t extra) {
  SlabPool* pool = poolFor(sizeof(PathNameInfo) + extra);
  if (pool == nullptr || !pool->release(block)) hostFree(block);
}

size_t PathNameInfo::blockSize() const {
  size_t text = size_t{keyLength} + 1;
  return sizeof(PathNameInfo) + (firstIsKey_ ? text : 2 * text);
}

void PathNameInfo::destroy(PathNameInfo* record) {
  size_t size = record->blockSize();
  record->~PathNameInfo();
  SlabPool* pool = poolFor(size);
  if (pool != nullptr) {
    pool->release(record);
  } else {
    hostFree(record);
  }
}

PathNameInfo::~PathNameInfo() {
  if (!hasOverflow_) return;
  NameOverflow* overflow = findNameOverflow(this);
  forgetNameOverflow(this);
  if (overflow == nullptr) return;
  for (uint32_t i = 0; i < overflow->otherCount; ++i) hostFree(overflow->others[i]);
  hostFree(overflow->others);
  hostFree(overflow->spread);
  hostFree(overflow);
}

NameOverflow* PathNameInfo::ensureOverflow() {
  if (hasOverflow_) return findNameOverflow(this);
  NameOverflow* overflow = static_cast<NameOverflow*>(hostCalloc(1, sizeof(NameOverflow)));
  if (overflow == nullptr) return nullptr;
  if (!fileNameOverflow(this, overflow)) {
    hostFree(overflow);
    return nullptr;
  }
  hasOverflow_ = true;
  return overflow;
}

SameNameList* PathNameInfo::spread() const { return findNameOverflow(this)->spread; }

const char* PathNameInfo::otherExactName(int32_t index) const {
  NameOverflow* overflow = findNameOverflow(this);
  return index > 0 && static_cast<uint32_t>(index) <= overflow->otherCount
             ? overflow->others[index - 1]
             : "";
}

size_t PathNameInfo::exactNameCount() const {
  return 1 + (hasOverflow_ ? size_t{findNameOverflow(this)->otherCount} : 0);
}

const char* PathNameInfo::upkeepProblem() const {
  NameOverflow* overflow = findNameOverflow(this);
  if ((overflow != nullptr) != (hasOverflow_ != 0)) {
    return "a name record and the overflow map disagree on its block";
  }
  if (hasSpread_ && overflow->spread == nullptr) return "a name record lost its spread lists";
  if (!hasSpread_ && overflow != nullptr && overflow->spread != nullptr) {
    return "a name record's spread lists go unused";
  }
  return nullptr;
}

SameNameList* PathNameInfo::listFor(int category) {
  if (category < 0 || category >= kNameCategoryCount) return nullptr;
  if (hasSpread_) return &spread()[category];
  if (soleCategory_ == kNoCategory || sole_.head == nullptr) {
    soleCategory_ = static_cast<uint8_t>(category) & 15;
    return &sole_;
  }
  if (category == soleCategory_) return &sole_;
  NameOverflow* overflow = ensureOverflow();
  if (overflow == nullptr) return nullptr;
  void* block = hostCalloc(kNameCategoryCount, sizeof(SameNameList));
  if (block == nullptr) return nullptr;
  overflow->spread = static_cast<SameNameList*>(block);
  overflow->spread[soleCategory_] = sole_;
  hasSpread_ = true;
  sole_ = SameNameList();
  soleCategory_ = kNoCategory;
  return &overflow->spread[category];
}

void PathNameInfo::listEmptied(int category) {
  if (!hasSpread_ && category == soleCategory_ && sole_.head == nullptr) {
    sole_.tail = nullptr;
    soleCategory_ = kNoCategory;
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
  PathNameInfo* record = path->nameTable.findHashed(key.text(), hash);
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
  if (!path->nameTable.insertAbsent(record, hash)) {  // the table could not grow
    destroy(record);
    return nullptr;
  }
  record->inTable = true;
  return record;
}

bool PathNameInfo::allHeadsEmpty() const {
  if (!hasSpread_) return sole_.head == nullptr;
  SameNameList* lists = spread();
  for (int category = 0; category < kNameCategoryCount; ++category) {
    if (lists[category].head != nullptr) return false;
  }
  return true;
}

int32_t PathNameInfo::internExactName(const char* exact) {
  if (strcmp(exactName(0), exact) == 0) return 0;
  NameOverflow* known = hasOverflow_ ? findNameOverflow(this) : nullptr;
  uint32_t n = known != nullptr ? known->otherCount : 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (strcmp(known->others[i], exact) == 0) return static_cast<int32_t>(i + 1);
  }
  if (n >= static_cast<uint32_t>(INT32_MAX)) return -1;
  NameOverflow* overflow = ensureOverflow();
  if (overflow == nullptr) return -1;
  // The array holds 4 slots, then twice as many whenever it is full.
  if (n == 0 || (n >= 4 && (n & (n - 1)) == 0)) {
    size_t slots = n == 0 ? 4 : size_t{n} * 2;
    void* grown = hostRealloc(overflow->others, slots * sizeof(char*));
    if (grown == nullptr) return -1;
    overflow->others = static_cast<char**>(grown);
  }
  char* copy = hostStrdup(exact);
  if (copy == nullptr) return -1;
  overflow->others[overflow->otherCount++] = copy;
  return static_cast<int32_t>(overflow->otherCount);
}

void PathNameInfo::releaseIfUnused(PathView* path) {
  if (!allHeadsEmpty()) return;
  if (inTable) {
    inTable = false;
    if (path != nullptr) path->nameTable.erase(lowerName());
  }
  if (holdCount == 0) destroy(this);
}

void PathNameInfo::unhold() {
  if (holdCount > 0) --holdCount;
  if (holdCount == 0 && !inTable) destroy(this);
}
