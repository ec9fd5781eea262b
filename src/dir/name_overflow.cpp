// The map from name records to their overflow blocks: open addressing
// with linear probing over a power-of-two table that is freed whenever it
// empties, so a removed path leaves nothing of it behind.
#include "dir/name_overflow.h"

#include "host/host.h"
#include "host/limits.h"

namespace {

struct Slot {
  const PathNameInfo* record;
  NameOverflow* block;
};

Slot* slots = nullptr;
size_t capacity = 0;  // a power of two, or 0
size_t count = 0;

size_t home(const PathNameInfo* record) {
  uint64_t key = reinterpret_cast<uintptr_t>(record) >> 3;
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

// The slot of record, or capacity when absent.
size_t slotOf(const PathNameInfo* record) {
  if (capacity == 0) return capacity;
  for (size_t i = home(record);; i = (i + 1) & (capacity - 1)) {
    if (slots[i].record == record) return i;
    if (slots[i].record == nullptr) return capacity;
  }
}

void place(Slot entry) {
  size_t i = home(entry.record);
  while (slots[i].record != nullptr) i = (i + 1) & (capacity - 1);
  slots[i] = entry;
}

bool growFor(size_t wanted) {
  if (wanted * kNameOverflowLoadDenominator <= capacity * kNameOverflowLoadNumerator) return true;
  size_t grown = capacity == 0 ? kNameOverflowMinCapacity : capacity * 2;
  Slot* bigger = static_cast<Slot*>(hostCallocChecked(grown, sizeof(Slot)));
  if (bigger == nullptr) return false;
  Slot* old = slots;
  size_t oldCapacity = capacity;
  slots = bigger;
  capacity = grown;
  for (size_t i = 0; i < oldCapacity; ++i) {
    if (old[i].record != nullptr) place(old[i]);
  }
  hostFree(old);
  return true;
}

}  // namespace

NameOverflow* findNameOverflow(const PathNameInfo* record) {
  size_t i = slotOf(record);
  return i < capacity ? slots[i].block : nullptr;
}

bool fileNameOverflow(const PathNameInfo* record, NameOverflow* block) {
  if (!growFor(count + 1)) return false;
  place(Slot{record, block});
  ++count;
  return true;
}

void forgetNameOverflow(const PathNameInfo* record) {
  size_t i = slotOf(record);
  if (i >= capacity) return;
  slots[i] = Slot{nullptr, nullptr};
  --count;
  if (count == 0) {
    hostFree(slots);
    slots = nullptr;
    capacity = 0;
    return;
  }
  // Moves the rest of the run back into the hole where their probe allows.
  size_t hole = i;
  for (size_t j = (i + 1) & (capacity - 1); slots[j].record != nullptr;
       j = (j + 1) & (capacity - 1)) {
    size_t want = home(slots[j].record);
    // j may move to hole when want is not cyclically within (hole, j].
    bool stays = hole <= j ? (hole < want && want <= j) : (hole < want || want <= j);
    if (stays) continue;
    slots[hole] = slots[j];
    slots[j] = Slot{nullptr, nullptr};
    hole = j;
  }
}

size_t nameOverflowCount() { return count; }
