// The in-memory tree a toolbox path cache file is loaded into: one node per
// directory element, each holding the directory's listing in the format the
// readDirectory callback returns, with one entry letter per name.
#ifndef BXKPATH_CACHE_CACHE_TREE_H
#define BXKPATH_CACHE_CACHE_TREE_H

#include <stddef.h>
#include <stdint.h>

struct CacheNode {
  char* name;             // owned; relative to the toolbox prefix, "CachePath" for the root
  CacheNode* firstChild;  // nested directory elements, in file order
  char* listing;          // owned; names each followed by a NUL, one more NUL at the end
  char* kinds;            // owned; one entry letter per name of listing
  size_t listingCapacity;
  size_t listingLength;  // bytes in use; the final NUL included once closed
  size_t kindsCapacity;
  size_t kindCount;
  CacheNode* nextSibling;
  // Bookkeeping for the loader and the searches: appending a child and
  // walking back up without recursion.
  CacheNode* parent;
  CacheNode* lastChild;
};

// Buffers grow by this many bytes at a time.
constexpr size_t kCacheBufferStep = 1024;

// A zero-filled node owning a copy of name; null when out of memory.
CacheNode* newCacheNode(const char* name);
// Appends child at the end of parent's children.
void appendCacheChild(CacheNode* parent, CacheNode* child);
// Appends name (with its NUL) to the listing, keeping room for one more NUL,
// and letter to kinds. False when out of memory; the node is then unchanged.
bool addCacheEntry(CacheNode* node, const char* name, char letter);
// Writes the final NUL of the listing; an element without entries gets two
// NUL bytes. False when out of memory.
bool closeCacheListing(CacheNode* node);
// Frees node, its descendants and (for a node inside a tree) nothing above
// it: the node's own later siblings are freed too, as they hang off it.
void freeCacheTree(CacheNode* node);

// The attribute word the directory reader sees for an entry letter.
unsigned short cacheKindAttribute(char letter);

// Compares node names with rel, starting at start: start itself, its
// descendants depth-first, then its later siblings with their descendants.
// Every name compared adds 1 to *compares. Null when nothing matches.
CacheNode* searchCacheTree(CacheNode* start, const char* rel, bool caseSensitive, int* compares);

#endif
