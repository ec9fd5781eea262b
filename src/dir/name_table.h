// A path's name table: lower-cased name -> name record, stored flat (open
// addressing with linear probing). A slot holds only the record and the
// key's hash; the key itself is the record's lowerName(). It never shrinks.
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
    return slot < capacity_ ? records_[slot] : nullptr;
  }
  // The same; when key is absent, *vacant is the empty slot its probe
  // ended at, where insertAbsentAt files it.
  PathNameInfo* findHashed(const char* key, uint32_t hash, uint32_t* vacant) const {
    uint32_t slot = slotOf(key, hash, vacant);
    return slot < capacity_ ? records_[slot] : nullptr;
  }
  // Starts bringing the slots a key of this hash is probed from into the
  // cache (a hint only).
  void prefetch(uint32_t hash) const {
    // Without a branch (a guarded prefetch can be optimised away): the
    // 64-bit shift gives slot 0 for an empty table (shift_ 32), and a
    // prefetch of any address is harmless.
    uint32_t slot = static_cast<uint32_t>(uint64_t{hash * 0x9E3779B1u} >> shift_);
    __builtin_prefetch(records_ + slot);
    __builtin_prefetch(hashes_ + slot);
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
      if (records_[i] != nullptr) visitor(records_[i]);
    }
  }
  void destroy();

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }

 private:
  // Multiplying spreads the key hash's low-entropy bits over the high bits
  // the slot is taken from (capacity_ is at least 2 when this is asked).
  uint32_t home(uint32_t hash) const { return (hash * 0x9E3779B1u) >> shift_; }
  // The slot of key, or capacity_ when absent, with *vacant then the empty
  // slot the probe stopped at (inline: every lookup of a name runs it).
  uint32_t slotOf(const char* key, uint32_t hash, uint32_t* vacant) const {
    *vacant = capacity_;
    if (capacity_ == 0) return capacity_;
    const char* wanted = key != nullptr ? key : "";
    uint32_t mask = capacity_ - 1;
    for (uint32_t i = home(hash);; i = (i + 1) & mask) {
      const PathNameInfo* record = records_[i];
      if (record == nullptr) {
        *vacant = i;
        return capacity_;
      }
      if (hashes_[i] == hash && strcmp(record->lowerName(), wanted) == 0) return i;
    }
  }
  bool grow();
  void place(PathNameInfo* record, uint32_t hash);

  // One block: capacity_ record pointers, then capacity_ hashes.
  PathNameInfo** records_ = nullptr;
  uint32_t* hashes_ = nullptr;
  uint32_t capacity_ = 0;  // a power of two, or 0
  uint32_t shift_ = 32;    // 32 - log2(capacity_)
  uint32_t count_ = 0;
};

#endif
