// The in-memory tree a toolbox path cache file is loaded into: one node per
// directory element plus the root "CachePath", each with the directory's
// entry names and letters in file order.
//
// Nodes are numbered in tree order (the order their opening lines appear,
// the root first), so a node's subtree is the run of numbers from the node
// to its subtree end, and "the node, its descendants, then its later
// siblings with theirs" is the run up to its parent's subtree end.
//
// Entries are kept in one array in file order, as they are read: a node's
// own entries are the ones between its opening and closing lines, less the
// runs its nested elements hold. A nested element's 'D' entry is not
// stored at all; it stands where the element's run stands. Nothing is
// copied or reserved ahead, so memory grows with the file: 20 bytes per
// directory element and 5 per entry line beside the names, and the index.
#ifndef BXKPATH_CACHE_CACHE_TREE_H
#define BXKPATH_CACHE_CACHE_TREE_H

#include <stddef.h>
#include <stdint.h>

#include "cache/cache_name_index.h"
#include "cache/chunked_array.h"
#include "cache/name_arena.h"
#include "names/path_strings.h"

constexpr CacheNodeId kCacheRootNode = 0;

class CacheTree {
 public:
  // A tree holding the open root element; null when out of memory.
  static CacheTree* create();
  ~CacheTree() = default;
  CacheTree(const CacheTree&) = delete;
  CacheTree& operator=(const CacheTree&) = delete;

  // ---- Building, in file order. Each returns false when out of memory
  // (or out of 32-bit numbers).
  // Opens a directory element nested in the open one.
  bool openDir(const char* name);
  // Adds an entry line to the open element.
  bool addEntry(const char* name, char letter);
  // Closes the open element. Closing the root completes the tree and
  // builds the name index.
  bool closeDir();
  bool rootIsOpen() const { return open_ == kCacheRootNode; }

  // ---- Reading a complete tree.
  size_t nodeCount() const { return nodes_.size(); }
  const char* name(CacheNodeId node) const { return names_.get(nodes_[node].name); }
  CacheNodeId parent(CacheNodeId node) const { return nodes_[node].parent; }
  CacheNodeId firstChild(CacheNodeId node) const;
  CacheNodeId nextSibling(CacheNodeId node) const;

  // Calls visit(name, letter) for each entry of node in file order, a
  // nested element as the last component of its name with the letter 'D'.
  template <typename Visit>
  void forEachEntry(CacheNodeId node, Visit visit) const {
    uint32_t position = nodes_[node].entryBegin;
    uint32_t end = nodes_[node].entryEnd;
    CacheNodeId child = firstChild(node);
    for (;;) {
      if (child != kNoCacheNode && position == nodes_[child].entryBegin) {
        visit(lastPathComponent(name(child)), 'D');
        position = nodes_[child].entryEnd;
        child = nextSibling(child);
      } else if (position < end) {
        visit(names_.get(entryNames_[position]), entryLetters_[position]);
        ++position;
      } else {
        return;
      }
    }
  }
  size_t entryCount(CacheNodeId node) const;

  // The node's listing in the readDirectory format (names each followed by
  // a NUL, one more NUL after the last; two NUL bytes without entries) in a
  // new host allocation of *length bytes, with one attribute word per entry
  // in *attributes when that is not null. Null when out of memory.
  char* copyListing(CacheNodeId node, unsigned short** attributes, size_t* length) const;

  // Compares node names with rel, starting at start: start itself, its
  // descendants, then its later siblings with their descendants. Every
  // name compared adds 1 to *compares.
  CacheNodeId searchFrom(CacheNodeId start, const char* rel, bool caseSensitive,
                         int* compares) const;
  // The node searchFrom(kCacheRootNode, ...) finds, through the index:
  // the first node in tree order whose name equals rel under the case
  // rule. Adds the names it compares to *compares.
  CacheNodeId findFirst(const char* rel, bool caseSensitive, int* compares) const;

 private:
  struct Node {
    uint32_t name;
    CacheNodeId parent;
    CacheNodeId subtreeEnd;  // one past the last node of the subtree
    uint32_t entryBegin;     // the entries read between the opening
    uint32_t entryEnd;       // and the closing line
  };

  CacheTree() = default;
  bool addNode(const char* name, CacheNodeId parent);

  NameArena names_;
  ChunkedArray<Node> nodes_;
  ChunkedArray<uint32_t> entryNames_;
  ChunkedArray<char> entryLetters_;
  CacheNodeId open_ = kNoCacheNode;  // the innermost open element
  bool complete_ = false;
  CacheNameIndex index_;
};

// Frees a tree; null is ignored.
void freeCacheTree(CacheTree* tree);

// The attribute word the directory reader sees for an entry letter.
unsigned short cacheKindAttribute(char letter);

#endif
