// A path's name table: lower-cased name -> name record, stored flat (open
// addressing with linear probing). A slot holds only the record and the
// key's hash; the key itself is the record's lowerName(). Slots come in
// groups of one cache line each, so that a probe finds a slot's hash and
// record in one line (and one page). It never shrinks.
#ifndef BXKPATH_DIR_NAME_TABLE_H
#define BXKPATH_DIR_NAME_TABLE_H

#include <stdint.h>
#include <string.h>

#include "dir/name_info.h"
#include "host/limits.h"

class NameTable {
 public:
  NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  ~NameTable() { destroy(); }

  // An empty table with room for minSize records before it grows; false
  // when its slots cannot be allocated (every operation then finds nothing
  // and inserts nothing).
  bool init(uint32_t minSize);
  // Grows the table (keeping its records) until count records fit without
  // growing again; false when it cannot.
  bool reserve(uint32_t count);
  // The record filed under key (with hash = StringHashTable::hashKey(key)).
  PathNameInfo* findHashed(const char* key, uint32_t hash) const {
    uint32_t vacant;
    uint32_t slot = slotOf(key, hash, &vacant);
    return slot < capacity_ ? recordAt(slot) : nullptr;
  }
  // The same; when key is absent, *vacant is the empty slot its probe
  // ended at, where insertAbsentAt files it.
  PathNameInfo* findHashed(const char* key, uint32_t hash, uint32_t* vacant) const {
    uint32_t slot = slotOf(key, hash, vacant);
    return slot < capacity_ ? recordAt(slot) : nullptr;
  }
  // Starts bringing the lines a key of this hash is probed from into the
  // cache (a hint only): its home line and the next one, since the probe
  // of an absent key in a table filled up to three quarters runs over
  // several slots, often past the end of its home line.
  //
  // Always inlined: a call left out of line is taken by the compiler's
  // side-effect analysis for one without effect and dropped, prefetches
  // and all (seen with two prefetches in the body).
  __attribute__((always_inline)) void prefetch(uint32_t hash) const {
    // Without a branch (a guarded prefetch can be optimised away): an
    // empty table has slot 0, and a prefetch of any address (one line past
    // the last group included) is harmless.
    uintptr_t line = reinterpret_cast<uintptr_t>(groups_ + home(hash) / kNameTableGroupSlots);
    __builtin_prefetch(reinterpret_cast<const void*>(line));
    __builtin_prefetch(reinterpret_cast<const void*>(line + sizeof(Group)));
  }
  // Whether the slots are too many to stay in the cache, so that warming
  // them ahead of a probe pays.
  bool outgrowsCache() const { return capacity_ >= kNameTableWarmMinCapacity; }
  // Files a record whose key is known to be absent; false when memory ran
  // out.
  bool insertAbsent(PathNameInfo* record, uint32_t hash);
  // The same, with vacant as findHashed gave it for the record's key and
  // the table unchanged since: the probe is not walked again unless the
  // table grows.
  bool insertAbsentAt(PathNameInfo* record, uint32_t hash, uint32_t vacant);
  void erase(const char* key);
  // Visits every record; the visitor may destroy the record it is given,
  // and must not change the table.
  template <typename Visitor>
  void forEach(Visitor visitor) const {
    for (uint32_t i = 0; i < capacity_; ++i) {
      if (recordAt(i) != nullptr) visitor(recordAt(i));
    }
  }
  void destroy();

  // What is wrong with the slots, or null: the groups line-aligned and
  // their spare words zero, the count that of the filled slots, an empty
  // slot without a hash, and every record reachable from its home slot
  // without passing an empty one (for the structure checks of tests).
  const char* structureProblem() const;

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }

 private:
  // One cache line: the hashes, then the records, of consecutive slots.
  struct Group {
    uint32_t hashes[kNameTableGroupSlots];
    uint32_t unused;
    PathNameInfo* records[kNameTableGroupSlots];
  };
  static_assert(sizeof(Group) == kNameTableGroupBytes, "a group fills one cache line");

  PathNameInfo* recordAt(uint32_t slot) const {
    return groups_[slot / kNameTableGroupSlots].records[slot % kNameTableGroupSlots];
  }
  uint32_t hashAt(uint32_t slot) const {
    return groups_[slot / kNameTableGroupSlots].hashes[slot % kNameTableGroupSlots];
  }
  void setSlot(uint32_t slot, PathNameInfo* record, uint32_t hash) {
    Group& group = groups_[slot / kNameTableGroupSlots];
    group.records[slot % kNameTableGroupSlots] = record;
    group.hashes[slot % kNameTableGroupSlots] = hash;
  }
  // Multiplying spreads the key hash's low-entropy bits over the high
  // bits, which then scale to a slot (0 for an empty table).
  uint32_t home(uint32_t hash) const {
    return static_cast<uint32_t>((uint64_t{hash * 0x9E3779B1u} * capacity_) >> 32);
  }
  uint32_t after(uint32_t slot) const { return slot + 1 == capacity_ ? 0 : slot + 1; }
  // A probe's position as group and slot within it, so that stepping on
  // needs no division.
  struct Cursor {
    uint32_t group;
    uint32_t lane;
  };
  static Cursor cursorAt(uint32_t slot) {
    return Cursor{slot / kNameTableGroupSlots, slot % kNameTableGroupSlots};
  }
  static uint32_t slotAt(Cursor c) { return c.group * kNameTableGroupSlots + c.lane; }
  void step(Cursor& c) const {
    if (++c.lane < kNameTableGroupSlots) return;
    c.lane = 0;
    if (++c.group == groupCount_) c.group = 0;
  }
  // The slot of key, or capacity_ when absent, with *vacant then the empty
  // slot the probe stopped at (inline: every lookup of a name runs it).
  uint32_t slotOf(const char* key, uint32_t hash, uint32_t* vacant) const {
    *vacant = capacity_;
    if (capacity_ == 0) return capacity_;
    const char* wanted = key != nullptr ? key : "";
    for (Cursor c = cursorAt(home(hash));; step(c)) {
      const Group& group = groups_[c.group];
      const PathNameInfo* record = group.records[c.lane];
      if (record == nullptr) {
        *vacant = slotAt(c);
        return capacity_;
      }
      if (group.hashes[c.lane] == hash && strcmp(record->lowerName(), wanted) == 0) {
        return slotAt(c);
      }
    }
  }
  bool allocate(uint32_t groupCount);
  bool grow();
  void place(PathNameInfo* record, uint32_t hash);

  // groups_ is block_ (as allocated) moved up to a line boundary.
  void* block_ = nullptr;
  Group* groups_ = nullptr;
  uint32_t groupCount_ = 0;  // a power of two, or 0
  uint32_t capacity_ = 0;    // groupCount_ * kNameTableGroupSlots
  uint32_t count_ = 0;
};

#endif
