/*
 * Maps string keys to caller-owned values through singly linked bucket chains, with each entry's
 * full hash stored beside its key. Lookups and removals pick a bucket by hash modulo bucket count,
 * then compare hash before text. Insertion prepends to the chain and grows the bucket array once
 * the count passes a threshold. The table must be set up with init() first; without a bucket
 * array, lookups find nothing and changes are ignored.
 */
#include "host/string_hash_table.h"

#include <math.h>
#include <string.h>

#include "host/host.h"

namespace {

const char* orEmpty(const char* key) { return key ? key : ""; }

}  // namespace

uint32_t StringHashTable::hashKey(const char* key) {
  // A null key is the empty string: both hash to 0.
  return (key == nullptr || key[0] == '\0') ? 0 : hashString(0, key);
}

uint32_t StringHashTable::thresholdFor(uint32_t bucketCount) {
  // Single precision on purpose: 0.95f and the float product fix the
  // documented thresholds (109 -> 103, 257 -> 244).
  volatile float product = static_cast<float>(bucketCount) * 0.95f;
  return static_cast<uint32_t>(product);
}

// Sizes for a load of about 0.436, the square root of 0.19, so that a grown table has room before
// the next resize. For 104 entries: 104 / 0.43589 + 0.5 = 239.09, giving 239.
uint32_t StringHashTable::resizeTarget(uint32_t count) {
  // The load factor product 0.95 * 0.2 is formed in single precision; the
  // square root and the division in double precision.
  volatile float loadProduct = 0.95f * 0.2f;
  double target = count / sqrt(static_cast<double>(loadProduct)) + 0.5;
  if (target <= 0) return 0;
  // Clamped first because converting a double beyond the uint32_t range is undefined.
  if (target >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(target);
}

bool StringHashTable::init(uint32_t minSize) {
  minSize_ = minSize;
  bucketCount_ = nextQuasiPrime(minSize, +1);
  count_ = 0;
  buckets_ = static_cast<HashEntry**>(hostCallocChecked(bucketCount_, sizeof(HashEntry*)));
  growThreshold_ = thresholdFor(bucketCount_);
  return buckets_ != nullptr;
}

void* StringHashTable::find(const char* key) const { return findHashed(key, hashKey(key)); }

void* StringHashTable::findHashed(const char* key, uint32_t hash) const {
  if (buckets_ == nullptr) return nullptr;
  const char* k = orEmpty(key);
  for (HashEntry* e = buckets_[hash % bucketCount_]; e != nullptr; e = e->next) {
    if (e->hash == hash && strcmp(orEmpty(e->key), k) == 0) return e->value;
  }
  return nullptr;
}

// The hash must equal hashKey(key), since lookups and resizing rely on the stored value. The key
// pointer is kept, not copied, so its text must outlive the entry.
void StringHashTable::insertAbsent(const char* key, void* value, uint32_t hash) {
  if (buckets_ == nullptr) return;
  HashEntry* entry = static_cast<HashEntry*>(hostMalloc(sizeof(HashEntry)));
  if (entry == nullptr) return;
  HashEntry** head = &buckets_[hash % bucketCount_];
  entry->key = key;
  entry->value = value;
  entry->hash = hash;
  entry->next = *head;
  *head = entry;
  ++count_;
  if (count_ > growThreshold_) resize();
}

void StringHashTable::insert(const char* key, void* value) {
  if (buckets_ == nullptr) return;
  uint32_t hash = hashKey(key);
  const char* k = orEmpty(key);
  HashEntry** head = &buckets_[hash % bucketCount_];
  for (HashEntry* e = *head; e != nullptr; e = e->next) {
    // An existing entry keeps its original key pointer; only the value is replaced.
    if (e->hash == hash && strcmp(orEmpty(e->key), k) == 0) {
      e->value = value;
      return;
    }
  }
  insertAbsent(key, value, hash);
}

void StringHashTable::resize() {
  uint32_t target = resizeTarget(count_);
  if (target < minSize_) target = minSize_;
  uint32_t newCount = nextQuasiPrime(target, +1);
  if (newCount == bucketCount_) return;
  HashEntry** fresh = static_cast<HashEntry**>(hostCallocChecked(newCount, sizeof(HashEntry*)));
  if (fresh == nullptr) return;  // keep the old array; a later insertion retries
  // Entries are relinked, not reallocated, and their stored hashes save reading the keys again.
  // The next pointer is saved before relinking overwrites it.
  for (uint32_t b = 0; b < bucketCount_; ++b) {
    for (HashEntry* e = buckets_[b]; e != nullptr;) {
      HashEntry* next = e->next;
      HashEntry** head = &fresh[e->hash % newCount];
      e->next = *head;
      *head = e;
      e = next;
    }
  }
  hostFree(buckets_);
  buckets_ = fresh;
  bucketCount_ = newCount;
  growThreshold_ = thresholdFor(newCount);
}

void StringHashTable::erase(const char* key) {
  if (buckets_ == nullptr) return;
  const char* k = orEmpty(key);
  uint32_t hash = hashKey(key);
  // link addresses whichever pointer leads to e, so removing the chain's head needs no special
  // case.
  HashEntry** link = &buckets_[hash % bucketCount_];
  for (HashEntry* e = *link; e != nullptr; link = &e->next, e = e->next) {
    if (e->hash == hash && strcmp(orEmpty(e->key), k) == 0) {
      *link = e->next;
      hostFree(e);
      --count_;
      return;
    }
  }
}

void StringHashTable::destroy() {
  if (buckets_ != nullptr) {
    for (uint32_t b = 0; b < bucketCount_; ++b) {
      for (HashEntry* e = buckets_[b]; e != nullptr;) {
        HashEntry* next = e->next;
        hostFree(e);
        --count_;
        e = next;
      }
      buckets_[b] = nullptr;
    }
  }
  hostFree(buckets_);
  // With the array pointer null, later operations do nothing until init() runs again.
  buckets_ = nullptr;
}
