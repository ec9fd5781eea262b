#include "dir/name_table.h"

#include <string.h>

#include "dir/name_info.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/string_hash_table.h"

namespace {

size_t blockSize(uint32_t capacity) {
  return static_cast<size_t>(capacity) * (sizeof(PathNameInfo*) + sizeof(uint32_t));
}

// Whether count records fit in capacity slots without growing.
bool fits(uint64_t count, uint32_t capacity) {
  return count * kNameTableLoadDenominator <= uint64_t{capacity} * kNameTableLoadNumerator;
}

}  // namespace

bool NameTable::init(uint32_t minSize) {
  destroy();
  uint32_t capacity = kNameTableMinCapacity;
  while (!fits(minSize, capacity) && capacity < kNameTableMaxCapacity) capacity *= 2;
  void* block = hostCalloc(1, blockSize(capacity));
  if (block == nullptr) return false;
  records_ = static_cast<PathNameInfo**>(block);
  hashes_ = reinterpret_cast<uint32_t*>(records_ + capacity);
  capacity_ = capacity;
  shift_ = 32;
  for (uint32_t c = capacity; c > 1; c >>= 1) --shift_;
  return true;
}

void NameTable::place(PathNameInfo* record, uint32_t hash) {
  uint32_t mask = capacity_ - 1;
  uint32_t i = home(hash);
  while (records_[i] != nullptr) i = (i + 1) & mask;
  records_[i] = record;
  hashes_[i] = hash;
}

bool NameTable::grow() {
  if (capacity_ == 0 || capacity_ >= kNameTableMaxCapacity) return false;
  uint32_t capacity = capacity_ * 2;
  void* block = hostCalloc(1, blockSize(capacity));
  if (block == nullptr) return false;
  PathNameInfo** oldRecords = records_;
  uint32_t* oldHashes = hashes_;
  uint32_t oldCapacity = capacity_;
  records_ = static_cast<PathNameInfo**>(block);
  hashes_ = reinterpret_cast<uint32_t*>(records_ + capacity);
  capacity_ = capacity;
  --shift_;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (oldRecords[i] != nullptr) place(oldRecords[i], oldHashes[i]);
  }
  hostFree(oldRecords);
  return true;
}

bool NameTable::reserve(uint32_t count) {
  while (capacity_ != 0 && !fits(count, capacity_)) {
    if (!grow()) return false;
  }
  return capacity_ != 0;
}

bool NameTable::insertAbsent(PathNameInfo* record, uint32_t hash) {
  if (record == nullptr || capacity_ == 0) return false;
  // When the table cannot grow it still fills up to all but one slot, so
  // that every probe ends at an empty one.
  if (!fits(uint64_t{count_} + 1, capacity_) && !grow() && count_ + 2 > capacity_) return false;
  place(record, hash);
  ++count_;
  return true;
}

bool NameTable::insertAbsentAt(PathNameInfo* record, uint32_t hash, uint32_t vacant) {
  bool placeable = vacant < capacity_ && records_[vacant] == nullptr;
  if (record == nullptr || !placeable || !fits(uint64_t{count_} + 1, capacity_)) {
    return insertAbsent(record, hash);
  }
  records_[vacant] = record;
  hashes_[vacant] = hash;
  ++count_;
  return true;
}

void NameTable::erase(const char* key) {
  uint32_t vacant;
  uint32_t i = slotOf(key, StringHashTable::hashKey(key), &vacant);
  if (i >= capacity_) return;
  // Backward-shift deletion: later records of the same probe run move up
  // into the hole so that no probe stops early.
  uint32_t mask = capacity_ - 1;
  for (uint32_t j = (i + 1) & mask; records_[j] != nullptr; j = (j + 1) & mask) {
    uint32_t k = home(hashes_[j]);
    // The record at j may fill the hole at i when its home slot does not
    // lie cyclically in (i, j].
    bool homeBetween = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (homeBetween) continue;
    records_[i] = records_[j];
    hashes_[i] = hashes_[j];
    i = j;
  }
  records_[i] = nullptr;
  hashes_[i] = 0;
  --count_;
}

void NameTable::destroy() {
  hostFree(records_);
  records_ = nullptr;
  hashes_ = nullptr;
  capacity_ = 0;
  shift_ = 32;
  count_ = 0;
}
