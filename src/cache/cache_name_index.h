// The name index of a loaded cache tree: for a directory name relative to
// the toolbox prefix, the first node in tree order with that name, under
// either case rule. It answers exactly what a walk of the whole tree from
// the root answers, with a few name comparisons instead of one per node.
//
// Two open-addressing tables of node numbers. The first holds, for each
// name ignoring case, its first node. Where a later node spells the same
// name differently (case-insensitive duplicates), the second holds the
// first node of each such spelling, keyed by the exact name. Both tables
// are at most half full and sized by the number of nodes, so the index
// takes 8 bytes per node, or up to 16 when spellings differ.
#ifndef BXKPATH_CACHE_CACHE_NAME_INDEX_H
#define BXKPATH_CACHE_CACHE_NAME_INDEX_H

#include <stddef.h>
#include <stdint.h>

// Nodes of a cache tree are numbered in tree order; this value means none.
typedef uint32_t CacheNodeId;
constexpr CacheNodeId kNoCacheNode = UINT32_MAX;

class CacheTree;

class CacheNameIndex {
 public:
  CacheNameIndex() = default;
  CacheNameIndex(const CacheNameIndex&) = delete;
  CacheNameIndex& operator=(const CacheNameIndex&) = delete;
  ~CacheNameIndex() { release(); }

  // Indexes every node of a complete tree; false when out of memory.
  bool build(const CacheTree& tree);
  bool built() const { return folded_.slots != nullptr; }
  // The first node in tree order whose name equals rel under the case
  // rule, or kNoCacheNode. Every node name compared adds 1 to *compares.
  CacheNodeId find(const CacheTree& tree, const char* rel, bool caseSensitive, int* compares) const;
  void release();

 private:
  struct Table {
    uint32_t* slots = nullptr;  // 1 + a node number; 0 is an empty slot
    size_t count = 0;
    bool exact = false;  // keyed by the exact name, else ignoring case
  };
  static bool allocate(Table* table, size_t keys, bool exact);
  // The node the table holds for text, or kNoCacheNode. *identical tells
  // whether its name is also spelled exactly as text.
  static CacheNodeId probe(const Table& table, const CacheTree& tree, const char* text,
                           int* compares, bool* identical);
  // Puts node into the table, which holds no node of its name yet.
  static void insert(Table* table, const CacheTree& tree, CacheNodeId node);

  Table folded_;
  Table spellings_;
};

#endif
