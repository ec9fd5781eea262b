// The tree, the listing options and the six callbacks over them.
#include "memhost/mem_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace bxtest {

namespace {

// Longest working directory name read from the process.
constexpr size_t kCwdBufferSize = 4096;

// Returns a reference to the pointer so that current() and makeCurrent() can both set it. The host
// pointed to is not owned, so it must outlive the callbacks that read it.
MemHost*& currentHost() {
  static MemHost* host = nullptr;
  return host;
}

}  // namespace

// Goes through reset() because the member initialisers alone leave a host without "/" and with a
// null allocator.
MemHost::MemHost() { reset(); }

MemHost& MemHost::current() {
  // A plain host for the programs that never make a derived one.
  struct Plain : MemHost {};
  // The plain host is built only if no other host is current at this point; a later makeCurrent()
  // replaces it as the one the callbacks read.
  if (currentHost() == nullptr) {
    static Plain plain;
    currentHost() = &plain;
  }
  return *currentHost();
}

void MemHost::makeCurrent() { currentHost() = this; }

void MemHost::complain(const std::string& what) { fprintf(stderr, "MemHost: %s\n", what.c_str()); }

void MemHost::reset() {
  nodes_.clear();
  nodes_["/"].directory = true;
  entryWords_.clear();
  ready_.clear();
  dotEntries_ = true;
  order_ = Order::Insertion;
  orderSeed_ = 0;
  attributesByDefault_ = false;
  // A caller that set its own allocator has to set it again after each reset().
  allocator_ = malloc;
  unknownReadable_ = false;
  realChdir_ = false;
  chdirFails_ = false;
  relativeBase_.clear();
  fakeCwd_ = processCwd();
  listingBlocks_ = 0;
}

// ---- Names.

std::string MemHost::key(const char* name) const {
  std::string k = name;
  // With the base "/w", the name "a/b/" becomes "/w/a/b/" here and "/w/a/b" once the trailing
  // slash is cut. The size test in that loop keeps "/" itself whole, and an empty name stays
  // empty.
  if (!k.empty() && k[0] != '/' && !relativeBase_.empty()) k = childOf(relativeBase_, k);
  while (k.size() > 1 && k.back() == '/') k.pop_back();
  return k;
}

// "/a/b" gives "/a", "/a" gives "/", and both "/" and a name without a slash give the empty
// string, which is what ends the recursion in ensure().
std::string MemHost::parentOf(const std::string& key) {
  size_t slash = key.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return key.size() > 1 ? "/" : std::string();
  return key.substr(0, slash);
}

std::string MemHost::baseOf(const std::string& key) {
  size_t slash = key.rfind('/');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

std::string MemHost::childOf(const std::string& key, const std::string& base) {
  // The root already ends in a slash; joining it like other directories would give "//base", a key
  // that matches no node.
  return key == "/" ? "/" + base : key + "/" + base;
}

MemHost::Node* MemHost::find(const std::string& name) {
  // Nodes are stored under normalised keys, so lookups have to normalise too. The returned pointer
  // survives later insertions, since an unordered_map keeps its elements in place, but not the
  // removal of that node.
  auto it = nodes_.find(key(name));
  return it == nodes_.end() ? nullptr : &it->second;
}

const MemHost::Node* MemHost::find(const std::string& name) const {
  auto it = nodes_.find(key(name));
  return it == nodes_.end() ? nullptr : &it->second;
}

MemHost::Node* MemHost::findOrComplain(const std::string& name, const char* setter) {
  Node* node = find(name);
  if (node == nullptr) complain(std::string(setter) + ": no such name " + name);
  return node;
}

// Expects a key that is already normalised. An existing node comes back unchanged, whatever the
// directory argument says; callers that need a directory must check. For "/a/b" in an empty tree
// the recursion first makes "/a" and lists it under "/", then lists "b" under "/a".
MemHost::Node& MemHost::ensure(const std::string& k, bool directory) {
  auto it = nodes_.find(k);
  if (it != nodes_.end()) return it->second;
  std::string parent = parentOf(k);
  if (!parent.empty()) {
    Node& up = ensure(parent, true);
    // A parent that was added as a file turns into a directory. Its attribute word stands in its
    // own parent's listing, so that listing has to be dropped as well.
    if (!up.directory) {
      up.directory = true;
      listingChanged(parentOf(parent));
    }
    // Reached only for a new node, which keeps each base name in the child list once.
    up.children.push_back(baseOf(k));
    listingChanged(parent);
  }
  Node& node = nodes_[k];
  node.directory = directory;
  return node;
}

// ---- The tree.

MemHost& MemHost::addDir(const std::string& name, long mtime) {
  std::string k = key(name);
  Node& node = ensure(k, true);
  if (!node.directory) {
    node.directory = true;  // a file becomes a directory: its word changes
    listingChanged(parentOf(k));
  }
  // A call without a time stamp sets an existing directory back to 0.
  node.mtime = mtime;
  return *this;
}

MemHost& MemHost::addFile(const std::string& name, long mtime) {
  // A name that is already a directory stays one and only gets the time stamp.
  ensure(key(name), false).mtime = mtime;
  return *this;
}

MemHost& MemHost::addTree(std::initializer_list<std::string> names) {
  return addTree(std::vector<std::string>(names));
}

MemHost& MemHost::addTree(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!name.empty() && name.back() == '/') {
      addDir(name);
    } else {
      addFile(name);
    }
  }
  return *this;
}

MemHost& MemHost::setDirFiles(const std::string& dir, const std::vector<std::string>& files,
                              long mtime) {
  std::string k = key(dir);
  addDir(k, mtime);
  std::vector<std::string> old;
  // eraseSubtree() does not touch the parent's child list, so swapping the list out is what
  // unlinks the old entries. The new files then append to an empty list in the order given, and a
  // repeated name is listed once.
  old.swap(nodes_.at(k).children);
  for (const std::string& child : old) eraseSubtree(childOf(k, child));
  for (const std::string& file : files) ensure(childOf(k, file), false);
  // Ready now, so that a timed read of it only copies.
  readyListing(k, nodes_.at(k));
  return *this;
}

// Erases the nodes below k before k itself. The entry in the parent's child list stays, so the
// caller has to take it out.
void MemHost::eraseSubtree(const std::string& k) {
  auto it = nodes_.find(k);
  if (it == nodes_.end()) return;
  std::vector<std::string> children = it->second.children;
  for (const std::string& child : children) eraseSubtree(childOf(k, child));
  // Words set by setEntryAttribute() are kept apart from the nodes and outlast them: a name that
  // is added again gets its old word back.
  nodes_.erase(k);
  // The node is gone, so this only drops the ready listing. Left in place, it would be handed out
  // again for a new directory of the same name.
  listingChanged(k);
}

void MemHost::remove(const std::string& name) {
  std::string k = key(name);
  // The root and unknown names are ignored without a complaint.
  if (k == "/" || nodes_.find(k) == nodes_.end()) return;
  eraseSubtree(k);
  std::string parentKey = parentOf(k);
  Node* parent = find(parentKey);
  if (parent != nullptr) {
    auto& c = parent->children;
    // A child name left without a node would make listingAttributes() throw, because it looks up
    // each child with at().
    c.erase(std::remove(c.begin(), c.end(), baseOf(k)), c.end());
    listingChanged(parentKey);
  }
}

bool MemHost::exists(const std::string& name) const { return find(name) != nullptr; }

bool MemHost::isDir(const std::string& name) const {
  const Node* node = find(name);
  return node != nullptr && node->directory;
}

std::vector<std::string> MemHost::names() const {
  std::vector<std::string> all;
  all.reserve(nodes_.size());
  for (const auto& entry : nodes_) all.push_back(entry.first);
  // The map iterates in no particular order, so sorting is what makes the result repeatable.
  std::sort(all.begin(), all.end());
  return all;
}

void MemHost::setModificationTime(const std::string& name, long mtime) {
  if (Node* node = findOrComplain(name, "setModificationTime")) node->mtime = mtime;
}

long MemHost::modificationTimeOf(const std::string& name) const {
  const Node* node = find(name);
  return node == nullptr ? 0 : node->mtime;
}

void MemHost::touch(const std::string& name) {
  // An unknown name reads as 0 here, and the setter then reports it through complain() and adds
  // nothing.
  setModificationTime(name, modificationTimeOf(name) + 1);
}

void MemHost::setAccessibility(const std::string& dir, kpDirAccessibility value) {
  // No listing is dropped: readDirectory() checks the accessibility and the failure flag on each
  // call, before it asks for the ready listing.
  if (Node* node = findOrComplain(dir, "setAccessibility")) node->access = value;
}

void MemHost::setReadable(const std::string& name, bool readable) {
  if (Node* node = findOrComplain(name, "setReadable")) node->readable = readable;
}

void MemHost::setUnknownNamesReadable(bool on) { unknownReadable_ = on; }

void MemHost::setRelativeBase(const std::string& base) { relativeBase_ = base; }

// ---- Listings.

void MemHost::setListingOrder(Order order, unsigned seed) {
  ready_.clear();
  order_ = order;
  orderSeed_ = seed;
}

namespace {

// FNV-1a over the name, started from the seed and the listing's version.
unsigned scrambleKey(const std::string& name, unsigned seed, unsigned version) {
  // Unsigned overflow wraps by definition, so the same name, seed and version give the same key in
  // each run.
  unsigned hash = 2166136261u ^ (seed * 2654435761u) ^ (version * 40503u);
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

void MemHost::orderChildren(const Node& node, std::vector<std::string>& names) const {
  switch (order_) {
    case Order::Insertion:
      return;
    case Order::Sorted:
      std::sort(names.begin(), names.end());
      return;
    case Order::Reversed:
      std::reverse(names.begin(), names.end());
      return;
    case Order::Scrambled:
      std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        unsigned ka = scrambleKey(a, orderSeed_, node.version);
        unsigned kb = scrambleKey(b, orderSeed_, node.version);
        // Two names can share a key. Comparing the names then gives a total order, so the result
        // does not depend on how std::sort treats equal elements.
        return ka != kb ? ka < kb : a < b;
      });
      return;
  }
}

void MemHost::setDotEntries(bool on) {
  ready_.clear();
  dotEntries_ = on;
}

void MemHost::setAttributesByDefault(bool on) {
  ready_.clear();
  attributesByDefault_ = on;
}

void MemHost::setAttributes(const std::string& dir, bool on) {
  listingChanged(key(dir));
  // From now on the directory ignores setAttributesByDefault(), since only -1 follows the default
  // and no setter restores it.
  if (Node* node = findOrComplain(dir, "setAttributes")) node->attributes = on ? 1 : 0;
}

void MemHost::setEntryAttribute(const std::string& entry, unsigned short word) {
  std::string k = key(entry);
  listingChanged(parentOf(k));
  // The entry need not exist yet: the word is kept under the full name and applies once that name
  // is listed.
  entryWords_[k] = word;
}

void MemHost::clearEntryAttribute(const std::string& entry) {
  std::string k = key(entry);
  listingChanged(parentOf(k));
  entryWords_.erase(k);
}

MemHost& MemHost::addDirListedAsFile(const std::string& name, long mtime) {
  addDir(name, mtime);
  setEntryAttribute(name, kAttrFile);
  return *this;
}

void MemHost::setListingFails(const std::string& dir, bool fails) {
  if (Node* node = findOrComplain(dir, "setListingFails")) node->listingFails = fails;
}

void MemHost::setListingAllocator(ListingAllocator allocator) { allocator_ = allocator; }

bool MemHost::attributesOn(const Node& node) const {
  // Three states: negative follows the host-wide default, 0 is off and 1 is on, so one directory
  // can differ from the default either way.
  return node.attributes < 0 ? attributesByDefault_ : node.attributes != 0;
}

bool MemHost::listsWords(const std::string& dir) const {
  const Node* node = find(dir);
  return node != nullptr && node->directory && attributesOn(*node);
}

std::vector<std::string> MemHost::listing(const std::string& dir) const {
  std::vector<std::string> names;
  const Node* node = find(dir);
  if (node == nullptr || !node->directory) return names;
  if (dotEntries_) {
    names.push_back(".");
    names.push_back("..");
  }
  // Sorting a copy keeps the node's own list in insertion order, so a later switch of the listing
  // order can still get back to it. The dot entries are already in place and stay in front.
  std::vector<std::string> children = node->children;
  orderChildren(*node, children);
  names.insert(names.end(), children.begin(), children.end());
  return names;
}

std::vector<unsigned short> MemHost::listingAttributes(const std::string& dir) const {
  std::vector<unsigned short> words;
  std::string k = key(dir);
  auto it = nodes_.find(k);
  if (it == nodes_.end() || !it->second.directory) return words;
  if (dotEntries_) words.insert(words.end(), 2, kAttrDirectory);
  std::vector<std::string> children = it->second.children;
  // The words must line up with the names from listing(), so both add the dot entries first and
  // order the children with the same seed and version. With the dot entries on and one plain file
  // "a", the names are ".", ".." and "a", and the words are directory, directory and file.
  orderChildren(it->second, children);
  for (const std::string& child : children) {
    std::string full = childOf(k, child);
    // A word that was set explicitly wins over the node's real type, which is how a listing can
    // disagree with isDirectory().
    auto over = entryWords_.find(full);
    if (over != entryWords_.end()) {
      words.push_back(over->second);
    } else {
      words.push_back(nodes_.at(full).directory ? kAttrDirectory : kAttrFile);
    }
  }
  return words;
}

const MemHost::ReadyListing& MemHost::readyListing(const std::string& k, const Node& node) {
  auto it = ready_.find(k);
  if (it != ready_.end()) return it->second;
  // The reference stays valid while the entry is filled, because listing() and listingAttributes()
  // leave the ready listings alone.
  ReadyListing& ready = ready_[k];
  for (const std::string& name : listing(k)) {
    ready.names.append(name);
    ready.names.push_back('\0');
  }
  // The extra NUL marks the end of the list. The names ".", ".." and "a" take 2 + 3 + 2 bytes, so
  // the buffer has 8 in all; an empty directory without dot entries gives a single NUL and not an
  // empty buffer.
  ready.names.push_back('\0');
  ready.withWords = attributesOn(node);
  if (ready.withWords) ready.words = listingAttributes(k);
  return ready;
}

// ---- Working directory.

void MemHost::setRealChdir(bool on) { realChdir_ = on; }
void MemHost::setChangeDirectoryFails(bool fails) { chdirFails_ = fails; }

std::string MemHost::processCwd() {
  char buffer[kCwdBufferSize];
  // Returns an empty string when getcwd() fails, for example because the name does not fit the
  // buffer.
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string MemHost::addProcessCwd() {
  std::string cwd = processCwd();
  addDir(cwd);
  return cwd;
}

// ---- The callbacks.

char* MemHost::readDirectory(kpPath, const char* dirName, unsigned short** attributes) {
  MemHost& host = current();
  if (dirName == nullptr) return nullptr;
  std::string k = host.key(dirName);
  auto it = host.nodes_.find(k);
  if (it == host.nodes_.end()) return nullptr;
  const Node& node = it->second;
  if (!node.directory || node.listingFails || node.access != kpDirAccessible) return nullptr;
  const ReadyListing& ready = host.readyListing(k, node);
  size_t size = ready.names.size();
  // The caller gets its own copy and the host keeps no pointer to it, so changing or freeing the
  // buffer leaves the ready listing intact.
  char* buffer = static_cast<char*>(host.allocator_(size));
  if (buffer == nullptr) return nullptr;
  ++host.listingBlocks_;
  memcpy(buffer, ready.names.data(), size);
  // The output pointer is written only when words are really handed over. With words switched off,
  // or when their allocation fails, the names are still returned and the pointer keeps its old
  // value, so the caller should set it to null beforehand.
  if (attributes != nullptr && ready.withWords) {
    // An empty directory without dot entries has no words. Asking for one element then avoids a
    // request for zero bytes, for which malloc may return null.
    size_t bytes = (ready.words.empty() ? 1 : ready.words.size()) * sizeof(unsigned short);
    auto* array = static_cast<unsigned short*>(host.allocator_(bytes));
    if (array != nullptr) {
      ++host.listingBlocks_;
      std::copy(ready.words.begin(), ready.words.end(), array);
      *attributes = array;
    }
  }
  return buffer;
}

kpDirAccessibility MemHost::dirAccessibility(kpPath, const char* dirName) {
  const Node* node = dirName != nullptr ? current().find(dirName) : nullptr;
  if (node == nullptr || !node->directory) return kpDirNonexistent;
  return node->access;
}

bool MemHost::isReadable(const char* fileName) {
  MemHost& host = current();
  if (fileName == nullptr) return false;
  const Node* node = host.find(fileName);
  // An empty name that is not in the tree stays unreadable even when unknown names count as
  // readable.
  if (node == nullptr) return host.unknownReadable_ && fileName[0] != '\0';
  return node->readable;
}

bool MemHost::isDirectory(kpPath, const char* name) {
  return name != nullptr && current().isDir(name);
}

long MemHost::modificationTime(kpPath, const char* name) {
  return name != nullptr ? current().modificationTimeOf(name) : 0;
}

int MemHost::changeDirectory(const char* dirName) {
  MemHost& host = current();
  if (dirName == nullptr || host.chdirFails_) return -1;
  // In this mode the tree is not consulted: chdir() alone decides, and it moves the whole process.
  if (host.realChdir_) {
    int result = chdir(dirName);
    if (result == 0) host.fakeCwd_ = dirName;
    return result;
  }
  if (!host.isDir(dirName)) return -1;
  // The name is stored as given, without normalising: "/a/" is looked up as "/a" but reported as
  // "/a/". A failed change leaves the old name in place.
  host.fakeCwd_ = dirName;
  return 0;
}

// The table holds static functions that look up the current host on each call, so it stays usable
// after another host is made current.
IoFns MemHost::fns() { return tableOf<MemHost>(); }

}  // namespace bxtest
