// A chained hash table keyed by NUL-terminated strings: the path registry
// and every path's name table. It owns its entries and bucket array, never
// its keys or values, and it never shrinks.
#ifndef BXKPATH_HOST_STRING_HASH_TABLE_H
#define BXKPATH_HOST_STRING_HASH_TABLE_H

#include <stdint.h>

class StringHashTable {
 public:
  struct HashEntry {
    const char* key;
    void* value;
    uint32_t hash;
    HashEntry* next;
  };

  StringHashTable() = default;
  StringHashTable(const StringHashTable&) = delete;
  StringHashTable& operator=(const StringHashTable&) = delete;

  // Builds an empty table of nextQuasiPrime(minSize) buckets. False when the
  // bucket array cannot be allocated (the table then holds one bucket slot
  // that is never null-dereferenced: every operation checks).
  bool init(uint32_t minSize);
  void* find(const char* key) const;
  void insert(const char* key, void* value);
  // The same with the key's hash computed by the caller (hashKey), so that
  // a find followed by an insert of a missing key hashes it once.
  void* findHashed(const char* key, uint32_t hash) const;
  // Adds a key known to be absent.
  void insertAbsent(const char* key, void* value, uint32_t hash);
  static uint32_t hashKey(const char* key);
  void erase(const char* key);
  // Visits every value; the visitor may destroy the value it is given.
  template <typename Visitor>
  void forEach(Visitor visitor) const {
    for (uint32_t b = 0; buckets_ != nullptr && b < bucketCount_; ++b) {
      for (HashEntry* e = buckets_[b]; e != nullptr;) {
        HashEntry* next = e->next;
        visitor(e->value);
        e = next;
      }
    }
  }
  void destroy();

  uint32_t bucketCount() const { return bucketCount_; }
  uint32_t count() const { return count_; }
  uint32_t growThreshold() const { return growThreshold_; }
  uint32_t minSize() const { return minSize_; }
  HashEntry* bucketHead(uint32_t b) const { return buckets_ ? buckets_[b] : nullptr; }

  static uint32_t thresholdFor(uint32_t bucketCount);
  static uint32_t resizeTarget(uint32_t count);

 private:
  void resize();

  HashEntry** buckets_ = nullptr;  // owned
  uint32_t bucketCount_ = 1;
  uint32_t minSize_ = 1;
  uint32_t count_ = 0;
  uint32_t growThreshold_ = 0;
};

#endif
