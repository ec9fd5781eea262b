// The slab pool: blocks from the host allocator, a sorted index to find
// the block of a slot, and a list of the blocks that have room.
#include "dir/slab_pool.h"

#include <string.h>

#include "host/host.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Released and never used slots are poisoned, so that the sanitizer still
// sees a use of an item after it was destroyed.
#define SLAB_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define SLAB_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define SLAB_POISON(address, size) ((void)(address), (void)(size))
#define SLAB_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// Hands out zero-filled slots of one size from larger blocks and takes them back by address alone.
// Allocation uses the first block on the room list, or makes a new block when the list is empty.
// Release finds the owning block by binary search in the address-sorted index, then checks the
// slot map before changing anything. A block is on the room list exactly while it has a free slot,
// and is freed together with its last live slot. The pool's own fields and the block headers must
// change together; accountingProblem checks that they agree.
struct SlabPool::Slab {
  Slab* prevRoom;
  Slab* nextRoom;
  uint32_t live;      // slots handed out and not released
  uint32_t fresh;     // slots handed out at least once (the rest are untouched)
  uint32_t freeHead;  // index + 1 of the last released slot, 0 for none
  uint32_t onRoomList;
};
// Two pointers and four 32-bit fields take 2 * 8 + 16 = 32 bytes with 8-byte pointers; the slot
// map starts right behind them, so a larger header would overlap it.
static_assert(sizeof(void*) * 2 + 16 <= 32, "a slab header fits its room");

namespace {

// Blocks are separate allocations, so they are ordered as integers; the language leaves < on
// unrelated pointers unspecified.
uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

char* SlabPool::slotAt(Slab* slab, uint32_t index) const {
  return reinterpret_cast<char*>(slab) + slotsOffset_ + size_t{index} * slotSize_;
}

// Valid only for a slot slabOf has matched to this block; the division would hide a pointer into
// the middle of a slot.
uint32_t SlabPool::indexOf(Slab* slab, const void* slot) const {
  return static_cast<uint32_t>((addressOf(slot) - addressOf(slotAt(slab, 0))) / slotSize_);
}

uint64_t* SlabPool::mapOf(Slab* slab) const {
  return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(slab) + kHeaderBytes);
}

bool SlabPool::isLive(Slab* slab, uint32_t index) const {
  // Slot 70 is bit 6 of word 1.
  return (mapOf(slab)[index / 64] & (uint64_t{1} << (index % 64))) != 0;
}

SlabPool::Slab* SlabPool::slabOf(const void* slot) const {
  // The last block that starts at or before slot.
  size_t low = 0, high = count_;
  uintptr_t at = addressOf(slot);
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (addressOf(slabs_[middle]) <= at) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // low now counts the blocks that start at or before slot, so 0 means it lies below them all.
  if (low == 0) return nullptr;
  Slab* slab = slabs_[low - 1];
  uintptr_t first = addressOf(slab) + slotsOffset_;
  if (at < first || at >= first + size_t{slots_} * slotSize_) return nullptr;
  // Only the first byte of a slot matches: with 24-byte slots, offset 48 is slot 2 and offset 50
  // is refused.
  if ((at - first) % slotSize_ != 0) return nullptr;
  return slab;
}

void SlabPool::pushRoom(Slab* slab) {
  slab->prevRoom = nullptr;
  slab->nextRoom = room_;
  if (room_ != nullptr) room_->prevRoom = slab;
  room_ = slab;
  slab->onRoomList = 1;
}

// The block must be on the list: a null prevRoom is taken to mean it is the head, and room_ is
// overwritten.
void SlabPool::unlinkRoom(Slab* slab) {
  if (slab->prevRoom != nullptr) {
    slab->prevRoom->nextRoom = slab->nextRoom;
  } else {
    room_ = slab->nextRoom;
  }
  if (slab->nextRoom != nullptr) slab->nextRoom->prevRoom = slab->prevRoom;
  slab->prevRoom = slab->nextRoom = nullptr;
  slab->onRoomList = 0;
}

SlabPool::Slab* SlabPool::newSlab() {
  // The index grows (8, 16, 32 entries) before the block is requested, so a new block always has a
  // place. If growth fails, the old index is still valid.
  if (count_ == capacity_) {
    size_t grown = capacity_ < 8 ? 8 : capacity_ * 2;
    void* index = hostRealloc(slabs_, grown * sizeof(Slab*));
    if (index == nullptr) return nullptr;
    slabs_ = static_cast<Slab**>(index);
    capacity_ = grown;
  }
  // Zeroed memory is a valid empty block: no live or fresh slots, no free chain, a clear map.
  Slab* slab = static_cast<Slab*>(hostCalloc(1, blockBytes()));
  if (slab == nullptr) {
    if (count_ == 0) {  // the index was made for this block alone
      hostFree(slabs_);
      slabs_ = nullptr;
      capacity_ = 0;
    }
    return nullptr;
  }
  size_t at = count_;
  while (at > 0 && addressOf(slabs_[at - 1]) > addressOf(slab)) --at;
  memmove(static_cast<void*>(slabs_ + at + 1), static_cast<void*>(slabs_ + at),
          (count_ - at) * sizeof(Slab*));
  slabs_[at] = slab;
  ++count_;
  // Only the slots are poisoned; the header and map stay in use by the pool itself.
  SLAB_POISON(slotAt(slab, 0), size_t{slots_} * slotSize_);
  pushRoom(slab);
  return slab;
}

void SlabPool::dropSlab(Slab* slab) {
  if (slab->onRoomList != 0) unlinkRoom(slab);
  size_t low = 0, high = count_;
  while (low < high) {  // the first block at or after slab
    size_t middle = low + (high - low) / 2;
    if (addressOf(slabs_[middle]) < addressOf(slab)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  size_t at = low;
  if (at < count_ && slabs_[at] == slab) {
    memmove(static_cast<void*>(slabs_ + at), static_cast<void*>(slabs_ + at + 1),
            (count_ - at - 1) * sizeof(Slab*));
    --count_;
  }
  // Poison must be lifted before the memory returns to the host allocator, which may hand it out
  // again.
  SLAB_UNPOISON(slotAt(slab, 0), size_t{slots_} * slotSize_);
  hostFree(slab);
  if (count_ == 0) {
    hostFree(slabs_);
    slabs_ = nullptr;
    capacity_ = 0;
  }
}

void* SlabPool::allocate() {
  Slab* slab = room_ != nullptr ? room_ : newSlab();
  if (slab == nullptr) return nullptr;
  uint32_t index;
  char* slot;
  // Released slots are reused first, the latest one first; untouched slots are taken only when the
  // chain is empty.
  if (slab->freeHead != 0) {
    index = slab->freeHead - 1;
    slot = slotAt(slab, index);
    SLAB_UNPOISON(slot, slotSize_);
    uint32_t next;
    // A released slot keeps the next chain link in its first four bytes.
    memcpy(&next, slot, sizeof next);
    slab->freeHead = next;
  } else {
    index = slab->fresh++;
    slot = slotAt(slab, index);
    SLAB_UNPOISON(slot, slotSize_);
  }
  // A reused slot still holds its old contents and the chain link.
  memset(slot, 0, slotSize_);
  mapOf(slab)[index / 64] |= uint64_t{1} << (index % 64);
  ++slab->live;
  ++live_;
  // A full block leaves the list, so that allocate can take room_ without checking it.
  if (slab->live == slots_) unlinkRoom(slab);
  return slot;
}

bool SlabPool::release(void* slot) {
  Slab* slab = slot != nullptr ? slabOf(slot) : nullptr;
  if (slab == nullptr) return false;
  uint32_t index = indexOf(slab, slot);
  // A clear bit means the slot was already released or never handed out; going on would put it on
  // the chain twice or corrupt the counts.
  if (!isLive(slab, index)) return false;
  mapOf(slab)[index / 64] &= ~(uint64_t{1} << (index % 64));
  --slab->live;
  --live_;
  if (slab->live == 0) {
    dropSlab(slab);
    return true;
  }
  memcpy(slot, &slab->freeHead, sizeof slab->freeHead);
  // Stored as index + 1 so that 0 can end the chain: after releasing slot 0 and then 3, freeHead
  // is 4, slot 3 holds 1 and slot 0 holds 0.
  slab->freeHead = index + 1;
  SLAB_POISON(slot, slotSize_);
  // The block was full until now, so it has to become visible to allocate again.
  if (slab->onRoomList == 0) pushRoom(slab);
  return true;
}

bool SlabPool::holds(const void* slot) const {
  Slab* slab = slabOf(slot);
  return slab != nullptr && isLive(slab, indexOf(slab, slot));
}

const char* SlabPool::accountingProblem() const {
  uint64_t total = 0;
  size_t withRoom = 0;
  for (size_t i = 0; i < count_; ++i) {
    Slab* slab = slabs_[i];
    if (i > 0 && addressOf(slabs_[i - 1]) >= addressOf(slab))
      return "the block index is not sorted";
    if (slab->live == 0) return "an empty block is kept";
    if (slab->fresh > slots_ || slab->live > slab->fresh)
      return "a block counts more slots than it has";
    uint32_t mapped = 0;
    for (uint32_t w = 0; w < mapWords(slots_); ++w) mapped += __builtin_popcountll(mapOf(slab)[w]);
    if (mapped != slab->live) return "a block's live count differs from its slot map";
    // Released slots: each on the chain once, none live, none untouched.
    uint32_t released = 0;
    for (uint32_t next = slab->freeHead; next != 0; ++released) {
      uint32_t index = next - 1;
      // The released bound also stops a chain that loops back on itself.
      if (index >= slab->fresh || released > slab->fresh) return "a free chain leaves its block";
      if (isLive(slab, index)) return "a live slot is on the free chain";
      char* slot = slotAt(slab, index);
      SLAB_UNPOISON(slot, sizeof next);
      memcpy(&next, slot, sizeof next);
      SLAB_POISON(slot, slotSize_);
    }
    if (slab->live + released != slab->fresh) return "a block loses track of a released slot";
    if ((slab->onRoomList != 0) != (slab->live < slots_)) {
      return "a block with room is off the room list, or a full one on it";
    }
    if (slab->onRoomList != 0) ++withRoom;
    total += slab->live;
  }
  size_t listed = 0;
  for (Slab* slab = room_; slab != nullptr; slab = slab->nextRoom) {
    // More entries than indexed blocks means the links form a loop.
    if (++listed > count_) return "the room list does not end";
    if (slab->nextRoom != nullptr && slab->nextRoom->prevRoom != slab) {
      return "the room list's links disagree";
    }
  }
  if (listed != withRoom) return "the room list holds a block that is not indexed";
  if (total != live_) return "the pool's live count differs from its blocks";
  if (count_ == 0 && slabs_ != nullptr) return "an empty pool keeps its block index";
  return nullptr;
}
