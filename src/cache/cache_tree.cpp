// The toolbox cache tree: building it from the parser's calls, listings and
// the tree-order search.
#include "cache/cache_tree.h"

#include <new>

#include "host/host.h"

namespace {

constexpr const char* kRootNodeName = "CachePath";
// Records are numbered with 32-bit values; the last value means "none".
constexpr size_t kMaxRecords = UINT32_MAX - 1;

}  // namespace

CacheTree* CacheTree::create() {
  // The block comes from hostMalloc and the object is built in place, so a tree must be freed with
  // freeCacheTree, not delete.
  void* memory = hostMalloc(sizeof(CacheTree));
  if (memory == nullptr) return nullptr;
  CacheTree* tree = new (memory) CacheTree();
  if (!tree->addNode(kRootNodeName, kNoCacheNode)) {
    freeCacheTree(tree);
    return nullptr;
  }
  return tree;
}

void freeCacheTree(CacheTree* tree) {
  if (tree == nullptr) return;
  tree->~CacheTree();
  hostFree(tree);
}

bool CacheTree::addNode(const char* name, CacheNodeId parent) {
  if (nodes_.size() >= kMaxRecords) return false;
  // entryEnd 0 and subtreeEnd kNoCacheNode are placeholders until closeDir sets them. entryBegin
  // is the number of entries stored so far, whoever owns them.
  Node node = {0, parent, kNoCacheNode, static_cast<uint32_t>(entryNames_.size()), 0};
  if (!names_.add(name, &node.name) || !nodes_.push(node)) return false;
  open_ = static_cast<CacheNodeId>(nodes_.size() - 1);
  return true;
}

bool CacheTree::openDir(const char* name) {
  if (open_ == kNoCacheNode) return false;
  return addNode(name, open_);
}

bool CacheTree::addEntry(const char* name, char letter) {
  if (open_ == kNoCacheNode || entryNames_.size() >= kMaxRecords) return false;
  uint32_t handle = 0;
  if (!names_.add(name, &handle) || !entryNames_.push(handle)) return false;
  // Names and letters are parallel arrays read at the same position, so a failed letter push takes
  // the name back out.
  if (!entryLetters_.push(letter)) {
    entryNames_.truncate(entryNames_.size() - 1);
    return false;
  }
  return true;
}

bool CacheTree::closeDir() {
  if (open_ == kNoCacheNode) return false;
  // Everything appended since the element opened belongs to it. If the root opens, then A with
  // entry x, A closes and entry y follows, A gets entries 0 to 1 and subtree end 2, and the root
  // gets entries 0 to 2. forEachEntry on the root then visits A at position 0, jumps to 1 and
  // visits y.
  Node& node = nodes_[open_];
  node.entryEnd = static_cast<uint32_t>(entryNames_.size());
  node.subtreeEnd = static_cast<CacheNodeId>(nodes_.size());
  open_ = node.parent;
  if (open_ != kNoCacheNode) return true;
  // Set before the index is built: if build fails, closeDir returns false, but findFirst can still
  // walk the tree.
  complete_ = true;
  return index_.build(*this);
}

CacheNodeId CacheTree::firstChild(CacheNodeId node) const {
  // A first child is numbered right after its parent; a leaf's subtree ends at node + 1.
  return node + 1 < nodes_[node].subtreeEnd ? node + 1 : kNoCacheNode;
}

CacheNodeId CacheTree::nextSibling(CacheNodeId node) const {
  CacheNodeId parent = nodes_[node].parent;
  if (parent == kNoCacheNode) return kNoCacheNode;
  CacheNodeId next = nodes_[node].subtreeEnd;
  return next < nodes_[parent].subtreeEnd ? next : kNoCacheNode;
}

size_t CacheTree::entryCount(CacheNodeId node) const {
  size_t count = 0;
  forEachEntry(node, [&count](const char*, char) { ++count; });
  return count;
}

char* CacheTree::copyListing(CacheNodeId node, unsigned short** attributes, size_t* length) const {
  size_t count = 0;
  // Starts at 1 for the closing NUL: entries "a.m" and "b" need 1 + 4 + 2 = 7 bytes.
  size_t total = 1;
  forEachEntry(node, [&](const char* entry, char) {
    ++count;
    total += strlen(entry) + 1;
  });
  if (total < 2) total = 2;
  char* listing = static_cast<char*>(hostMalloc(total));
  if (listing == nullptr) return nullptr;
  unsigned short* words = nullptr;
  if (attributes != nullptr) {
    // At least one word is requested even without entries, so a null result can only mean failure.
    words = static_cast<unsigned short*>(
        hostCallocChecked(count > 0 ? count : 1, sizeof(unsigned short)));
    if (words == nullptr) {
      hostFree(listing);
      *attributes = nullptr;
      return nullptr;
    }
  }
  char* out = listing;
  size_t i = 0;
  forEachEntry(node, [&](const char* entry, char letter) {
    size_t size = strlen(entry) + 1;
    memcpy(out, entry, size);
    out += size;
    if (words != nullptr) words[i] = cacheKindAttribute(letter);
    ++i;
  });
  // Clears what the names left over: one byte after the last name, or both bytes of an empty
  // listing.
  memset(out, 0, static_cast<size_t>(listing + total - out));
  if (attributes != nullptr) *attributes = words;
  *length = total;
  return listing;
}

CacheNodeId CacheTree::searchFrom(CacheNodeId start, const char* rel, bool caseSensitive,
                                  int* compares) const {
  // The range check also turns away kNoCacheNode, which is above any node number.
  if (!complete_ || start >= nodes_.size()) return kNoCacheNode;
  CacheNodeId parent = nodes_[start].parent;
  // Earlier siblings and the parent lie outside this range, so a miss from a start other than the
  // root does not prove the name absent; lookUp then tries again from the root.
  CacheNodeId end = parent == kNoCacheNode ? nodes_[start].subtreeEnd : nodes_[parent].subtreeEnd;
  for (CacheNodeId node = start; node < end; ++node) {
    ++*compares;
    if (compareNames(name(node), rel, caseSensitive) == 0) return node;
  }
  return kNoCacheNode;
}

CacheNodeId CacheTree::findFirst(const char* rel, bool caseSensitive, int* compares) const {
  if (!complete_) return kNoCacheNode;
  if (!index_.built()) return searchFrom(kCacheRootNode, rel, caseSensitive, compares);
  return index_.find(*this, rel, caseSensitive, compares);
}

unsigned short cacheKindAttribute(char letter) {
  switch (letter) {
    case 'C':
      return 0x8001;
    case 'N':
      return 0x8002;
    case 'F':
      return 0x8000;
    // 'D' is what forEachEntry passes for a nested element, 'd' what cacheEntryLetter gives a
    // plain subdirectory; its 'U' falls to the default.
    case 'D':
    case 'd':
      return 0x4000;
    default:
      return 0;
  }
}
