// The name index of a cache tree: building it once the tree is complete,
// and finding the first node of a name.
#include "cache/cache_name_index.h"

#include "cache/cache_tree.h"
#include "host/host.h"

namespace {

// The library's string hash over the bytes as they are or ASCII-folded
// (the folding compareNames does), so that names equal under the table's
// rule hash alike.
uint32_t nameHash(const char* text, bool exact) {
  uint32_t hash = kHashStart;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    hash = hashStep(hash, exact ? *p : foldAscii(*p));
  }
  return hashFinish(hash);
}

enum class Match { Different, SameIgnoringCase, Identical };

// One pass over both names for both case rules.
Match compareBoth(const char* a, const char* b) {
  bool identical = true;
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a);
    unsigned char cb = static_cast<unsigned char>(*b);
    if (ca != cb) {
      identical = false;
      if (foldAscii(ca) != foldAscii(cb)) return Match::Different;
    }
    if (ca == '\0') return identical ? Match::Identical : Match::SameIgnoringCase;
  }
}

size_t slotOf(uint32_t hash, size_t count) {
  return static_cast<size_t>((static_cast<uint64_t>(hash) * count) >> 32);
}

}  // namespace

bool CacheNameIndex::allocate(Table* table, size_t keys, bool exact) {
  table->count = 2 * keys + 1;  // at most half full
  table->exact = exact;
  table->slots = static_cast<uint32_t*>(hostCallocChecked(table->count, sizeof(uint32_t)));
  return table->slots != nullptr;
}

CacheNodeId CacheNameIndex::probe(const Table& table, const CacheTree& tree, const char* text,
                                  int* compares, bool* identical) {
  size_t slot = slotOf(nameHash(text, table.exact), table.count);
  for (;;) {
    if (table.slots[slot] == 0) return kNoCacheNode;
    CacheNodeId node = table.slots[slot] - 1;
    if (compares != nullptr) ++*compares;
    Match match = compareBoth(tree.name(node), text);
    if (match == Match::Identical || (match == Match::SameIgnoringCase && !table.exact)) {
      *identical = match == Match::Identical;
      return node;
    }
    slot = slot + 1 == table.count ? 0 : slot + 1;
  }
}

void CacheNameIndex::insert(Table* table, const CacheTree& tree, CacheNodeId node) {
  size_t slot = slotOf(nameHash(tree.name(node), table->exact), table->count);
  while (table->slots[slot] != 0) slot = slot + 1 == table->count ? 0 : slot + 1;
  table->slots[slot] = node + 1;
}

// Nodes go in in tree order, so the node a table keeps for a name is the
// first one that has it.
bool CacheNameIndex::build(const CacheTree& tree) {
  release();
  size_t count = tree.nodeCount();
  if (!allocate(&folded_, count, false)) return false;
  size_t respelled = 0;
  for (CacheNodeId node = 0; node < count; ++node) {
    bool identical = false;
    CacheNodeId first = probe(folded_, tree, tree.name(node), nullptr, &identical);
    if (first == kNoCacheNode) {
      insert(&folded_, tree, node);
    } else if (!identical) {
      ++respelled;
    }
  }
  if (respelled == 0) return true;
  if (!allocate(&spellings_, respelled, true)) {
    release();
    return false;
  }
  for (CacheNodeId node = 0; node < count; ++node) {
    bool identical = false;
    CacheNodeId first = probe(folded_, tree, tree.name(node), nullptr, &identical);
    if (first == node || identical) continue;
    if (probe(spellings_, tree, tree.name(node), nullptr, &identical) == kNoCacheNode) {
      insert(&spellings_, tree, node);
    }
  }
  return true;
}

CacheNodeId CacheNameIndex::find(const CacheTree& tree, const char* rel, bool caseSensitive,
                                 int* compares) const {
  bool identical = false;
  CacheNodeId first = probe(folded_, tree, rel, compares, &identical);
  if (first == kNoCacheNode || !caseSensitive || identical) return first;
  // The first node ignoring case is spelled otherwise: the first node of
  // rel's own spelling, if any, comes later.
  if (spellings_.slots == nullptr) return kNoCacheNode;
  return probe(spellings_, tree, rel, compares, &identical);
}

void CacheNameIndex::release() {
  hostFree(folded_.slots);
  hostFree(spellings_.slots);
  folded_ = Table();
  spellings_ = Table();
}
