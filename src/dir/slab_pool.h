// Fixed-size slots carved out of large blocks, for the small objects a
// path holds by the hundred thousand (file entries, name records): a slot
// carries no allocator header of its own, and a block goes back to the
// host allocator as soon as its last slot is released, so that a removed
// path leaves nothing behind. A slot stays where it is for as long as it
// is held.
#ifndef BXKPATH_DIR_SLAB_POOL_H
#define BXKPATH_DIR_SLAB_POOL_H

#include <stddef.h>
#include <stdint.h>

class SlabPool {
 public:
  // Slots of slotSize bytes (a multiple of 8), as many per block as fit
  // in blockBytes. A pool is a plain static object: it needs no
  // constructor to run and no destructor at exit.
  constexpr SlabPool(uint32_t slotSize, uint32_t blockBytes)
      : slotSize_(slotSize),
        slots_(fittingSlots(slotSize, blockBytes)),
        slotsOffset_(kHeaderBytes + mapWords(slots_) * 8) {}
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;

  // A zero-filled slot, or null when a new block or the block index could
  // not be allocated.
  void* allocate();
  // Gives a slot back; false (and nothing done) for a pointer that is not
  // a live slot of this pool.
  bool release(void* slot);
  // Whether slot is a live slot of this pool.
  bool holds(const void* slot) const;

  uint32_t slotSize() const { return slotSize_; }
  uint32_t slotsPerSlab() const { return slots_; }
  size_t blockBytes() const { return slotsOffset_ + size_t{slots_} * slotSize_; }
  size_t slabCount() const { return count_; }
  uint64_t liveSlots() const { return live_; }
  // A sentence naming the first broken accounting rule, or null: the block
  // index is sorted, every block holds at least one live slot, its live
  // count matches its slot map and its free chain, the blocks with room
  // are exactly those on the room list, and the pool's count is the sum.
  const char* accountingProblem() const;

 private:
  struct Slab;
  // A block starts with its header and its slot map (one bit per slot,
  // set while the slot is live), then the slots.
  static constexpr uint32_t kHeaderBytes = 32;
  static constexpr uint32_t mapWords(uint32_t slots) { return (slots + 63) / 64; }
  static constexpr uint32_t fittingSlots(uint32_t slotSize, uint32_t blockBytes) {
    uint32_t slots = (blockBytes - kHeaderBytes) / slotSize;
    while (slots > 1 && kHeaderBytes + mapWords(slots) * 8 + slots * slotSize > blockBytes) --slots;
    return slots;
  }
  char* slotAt(Slab* slab, uint32_t index) const;
  uint32_t indexOf(Slab* slab, const void* slot) const;
  bool isLive(Slab* slab, uint32_t index) const;
  uint64_t* mapOf(Slab* slab) const;
  Slab* slabOf(const void* slot) const;
  Slab* newSlab();
  void dropSlab(Slab* slab);
  void pushRoom(Slab* slab);
  void unlinkRoom(Slab* slab);

  uint32_t slotSize_;
  uint32_t slots_;
  uint32_t slotsOffset_;
  Slab** slabs_ = nullptr;  // sorted by address, owned
  size_t count_ = 0;
  size_t capacity_ = 0;
  Slab* room_ = nullptr;  // blocks with a free slot, doubly linked
  uint64_t live_ = 0;
};

#endif
