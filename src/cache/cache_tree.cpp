// Nodes of the toolbox cache tree: creation, entries, freeing, searching.
#include "cache/cache_tree.h"

#include <string.h>

#include "host/host.h"
#include "names/path_strings.h"

namespace {

// Grows *buffer in steps of kCacheBufferStep until it holds needed bytes.
bool ensureCapacity(char** buffer, size_t* capacity, size_t needed) {
  if (needed <= *capacity) return true;
  size_t steps = (needed - *capacity + kCacheBufferStep - 1) / kCacheBufferStep;
  size_t grown = *capacity + steps * kCacheBufferStep;
  void* block = hostRealloc(*buffer, grown);
  if (block == nullptr) return false;
  *buffer = static_cast<char*>(block);
  *capacity = grown;
  return true;
}

void freeCacheNode(CacheNode* node) {
  hostFree(node->name);
  hostFree(node->listing);
  hostFree(node->kinds);
  hostFree(node);
}

}  // namespace

CacheNode* newCacheNode(const char* name) {
  CacheNode* node = static_cast<CacheNode*>(hostCalloc(1, sizeof(CacheNode)));
  if (node == nullptr) return nullptr;
  node->name = hostStrdup(name != nullptr ? name : "");
  if (node->name == nullptr) {
    hostFree(node);
    return nullptr;
  }
  return node;
}

void appendCacheChild(CacheNode* parent, CacheNode* child) {
  child->parent = parent;
  child->nextSibling = nullptr;
  if (parent->lastChild != nullptr) {
    parent->lastChild->nextSibling = child;
  } else {
    parent->firstChild = child;
  }
  parent->lastChild = child;
}

bool addCacheEntry(CacheNode* node, const char* name, char letter) {
  size_t length = strlen(name);
  // The name, its NUL, and the NUL that keeps the listing closed.
  size_t needed = node->listingLength + length + 2;
  if (!ensureCapacity(&node->listing, &node->listingCapacity, needed)) return false;
  if (!ensureCapacity(&node->kinds, &node->kindsCapacity, node->kindCount + 1)) return false;
  memcpy(node->listing + node->listingLength, name, length + 1);
  node->listingLength += length + 1;
  node->listing[node->listingLength] = '\0';
  node->kinds[node->kindCount++] = letter;
  return true;
}

bool closeCacheListing(CacheNode* node) {
  if (node->listingLength == 0) {
    if (!ensureCapacity(&node->listing, &node->listingCapacity, 2)) return false;
    node->listing[0] = '\0';
    node->listing[1] = '\0';
    node->listingLength = 2;
    return true;
  }
  // addCacheEntry always leaves room for this byte.
  node->listing[node->listingLength++] = '\0';
  return true;
}

void freeCacheTree(CacheNode* node) {
  // Depth-first without recursion: a node is freed once its children are
  // gone; depth keeps the walk from climbing above the starting level.
  int depth = 0;
  while (node != nullptr) {
    if (node->firstChild != nullptr) {
      CacheNode* child = node->firstChild;
      node->firstChild = nullptr;
      node->lastChild = nullptr;
      node = child;
      ++depth;
      continue;
    }
    CacheNode* next = node->nextSibling;
    if (next == nullptr) {
      if (depth == 0) {
        freeCacheNode(node);
        return;
      }
      next = node->parent;
      --depth;
    }
    freeCacheNode(node);
    node = next;
  }
}

unsigned short cacheKindAttribute(char letter) {
  switch (letter) {
    case 'C':
      return 0x8001;
    case 'N':
      return 0x8002;
    case 'F':
      return 0x8000;
    case 'D':
    case 'd':
      return 0x4000;
    default:
      return 0;
  }
}

CacheNode* searchCacheTree(CacheNode* start, const char* rel, bool caseSensitive, int* compares) {
  CacheNode* node = start;
  int depth = 0;
  while (node != nullptr) {
    ++*compares;
    if (compareNames(node->name, rel, caseSensitive) == 0) return node;
    if (node->firstChild != nullptr) {
      node = node->firstChild;
      ++depth;
      continue;
    }
    while (node->nextSibling == nullptr) {
      if (depth == 0) return nullptr;
      node = node->parent;
      --depth;
    }
    node = node->nextSibling;
  }
  return nullptr;
}
