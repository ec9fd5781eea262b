#include "dir/name_table.h"

#include <string.h>
#include <sys/mman.h>

#include "dir/name_info.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/string_hash_table.h"

namespace {

// Whether count records fit in capacity slots without growing.
bool fits(uint64_t count, uint32_t capacity) {
  return count * kNameTableLoadDenominator <= uint64_t{capacity} * kNameTableLoadNumerator;
}

// Asks the system to back the large pages lying wholly inside a big
// table's block with large pages (a hint only). Probes land at random
// slots: with small pages nearly every probe of a table of millions of
// slots misses the address-translation cache, and filling the table in
// faults in each small page on its own.
void adviseLargePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kPage = kNameTableLargePageBytes;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace

bool NameTable::allocate(uint32_t groupCount) {
  size_t bytes = size_t{groupCount} * sizeof(Group) + kNameTableGroupBytes;
  void* block = hostCalloc(1, bytes);
  if (block == nullptr) return false;
  uintptr_t line = (reinterpret_cast<uintptr_t>(block) + kNameTableGroupBytes - 1) &
                   ~uintptr_t{kNameTableGroupBytes - 1};
  // A table that stays in the cache gains nothing from large pages.
  if (uint64_t{groupCount} * kNameTableGroupSlots >= kNameTableWarmMinCapacity) {
    adviseLargePages(block, bytes);
  }
  block_ = block;
  groups_ = reinterpret_cast<Group*>(line);
  groupCount_ = groupCount;
  capacity_ = groupCount * kNameTableGroupSlots;
  return true;
}

bool NameTable::init(uint32_t minSize) {
  destroy();
  uint32_t groupCount = 1;
  while (groupCount * kNameTableGroupSlots < kNameTableMinCapacity) groupCount *= 2;
  while (!fits(minSize, groupCount * kNameTableGroupSlots) &&
         uint64_t{groupCount} * 2 * kNameTableGroupSlots <= kNameTableMaxCapacity) {
    groupCount *= 2;
  }
  return allocate(groupCount);
}

void NameTable::place(PathNameInfo* record, uint32_t hash) {
  Cursor c = cursorAt(home(hash));
  while (groups_[c.group].records[c.lane] != nullptr) step(c);
  groups_[c.group].records[c.lane] = record;
  groups_[c.group].hashes[c.lane] = hash;
}

bool NameTable::grow() {
  if (capacity_ == 0 || uint64_t{capacity_} * 2 > kNameTableMaxCapacity) return false;
  void* oldBlock = block_;
  const Group* oldGroups = groups_;
  uint32_t oldGroupCount = groupCount_;
  if (!allocate(groupCount_ * 2)) return false;
  for (uint32_t g = 0; g < oldGroupCount; ++g) {
    const Group& group = oldGroups[g];
    for (uint32_t lane = 0; lane < kNameTableGroupSlots; ++lane) {
      if (group.records[lane] != nullptr) place(group.records[lane], group.hashes[lane]);
    }
  }
  hostFree(oldBlock);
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
  bool placeable = vacant < capacity_ && recordAt(vacant) == nullptr;
  if (record == nullptr || !placeable || !fits(uint64_t{count_} + 1, capacity_)) {
    return insertAbsent(record, hash);
  }
  setSlot(vacant, record, hash);
  ++count_;
  return true;
}

void NameTable::erase(const char* key) {
  uint32_t vacant;
  uint32_t i = slotOf(key, StringHashTable::hashKey(key), &vacant);
  if (i >= capacity_) return;
  // Backward-shift deletion: later records of the same probe run move up
  // into the hole so that no probe stops early.
  for (uint32_t j = after(i); recordAt(j) != nullptr; j = after(j)) {
    uint32_t k = home(hashAt(j));
    // The record at j may fill the hole at i when its home slot does not
    // lie cyclically in (i, j].
    bool homeBetween = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (homeBetween) continue;
    setSlot(i, recordAt(j), hashAt(j));
    i = j;
  }
  setSlot(i, nullptr, 0);
  --count_;
}

void NameTable::destroy() {
  hostFree(block_);
  block_ = nullptr;
  groups_ = nullptr;
  groupCount_ = 0;
  capacity_ = 0;
  count_ = 0;
}

const char* NameTable::structureProblem() const {
  if (capacity_ != groupCount_ * kNameTableGroupSlots) return "slots and groups disagree";
  if (reinterpret_cast<uintptr_t>(groups_) % kNameTableGroupBytes != 0) return "groups unaligned";
  uint32_t filled = 0;
  for (uint32_t g = 0; g < groupCount_; ++g) {
    if (groups_[g].unused != 0) return "a group's spare word is written";
  }
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (recordAt(i) == nullptr) {
      if (hashAt(i) != 0) return "an empty slot keeps a hash";
      continue;
    }
    ++filled;
    for (uint32_t j = home(hashAt(i)); j != i; j = after(j)) {
      if (recordAt(j) == nullptr) return "a record lies past an empty slot of its probe";
    }
  }
  if (filled != count_) return "the count differs from the filled slots";
  if (capacity_ != 0 && filled >= capacity_) return "no slot is empty";
  return nullptr;
}
