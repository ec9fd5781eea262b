// An in-memory file system behind the library's I/O callbacks, shared by
// the unit tests, the fuzzers and the benchmarks.
//
// The callbacks are plain function pointers, so one host serves a process,
// reached through MemHost::current(). Names are absolute; a trailing '/' is
// ignored; missing parent directories are created; "/" always exists.
// Listings hold "." and ".." (unless switched off), then the entries in
// insertion order, in buffers from malloc or the allocator the caller sets
// (the tests set the library's own, so that its block counts balance). A
// ready listing is kept per directory until that directory changes, so a
// listing costs a copy, as a host with a warm cache would.
//
// Only the library's public interface is used, so the host serves a
// program linked with the shared library as well as one linked with the
// static library and its internals.
//
// The counting layer (host_layer.h) wraps these callbacks to count, log and
// slow down calls.
#ifndef BXKPATH_TESTING_MEMHOST_MEM_HOST_H
#define BXKPATH_TESTING_MEMHOST_MEM_HOST_H

#include <cstddef>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "bxkpath.h"
#include "memhost/io_fns.h"

namespace bxtest {

// Listing attribute words (one per listed name).
constexpr unsigned short kAttrFile = 0x8000;
constexpr unsigned short kAttrDirectory = 0x4000;
constexpr unsigned short kAttrClassDef = 0x0001;     // with kAttrFile
constexpr unsigned short kAttrNotClassDef = 0x0002;  // with kAttrFile

class MemHost {
 public:
  // The host the callbacks read. A derived host (the tests' FakeHost)
  // makes itself current when it is built.
  static MemHost& current();

  // Forgets the tree and every option; the fake working directory becomes
  // the process's.
  void reset();

  // ---- The tree. Adding a name that exists keeps its node (and sets the
  // time stamp).
  MemHost& addDir(const std::string& name, long mtime = 0);
  MemHost& addFile(const std::string& name, long mtime = 0);
  // Each name ending in '/' is a directory, every other name a file.
  MemHost& addTree(std::initializer_list<std::string> names);
  MemHost& addTree(const std::vector<std::string>& names);
  // A directory holding exactly these files (time stamp 0), in this order;
  // whatever it held before goes. Its listing is made ready at once.
  MemHost& setDirFiles(const std::string& dir, const std::vector<std::string>& files, long mtime);
  // Removes a file, or a directory with everything below it.
  void remove(const std::string& name);
  bool exists(const std::string& name) const;
  bool isDir(const std::string& name) const;
  // Every name in the tree, "/" included, sorted.
  std::vector<std::string> names() const;
  std::size_t size() const { return nodes_.size(); }

  void setModificationTime(const std::string& name, long mtime);
  long modificationTimeOf(const std::string& name) const;
  // Adds 1 to the time stamp.
  void touch(const std::string& name);

  // What dirAccessibility answers for an existing directory (default
  // kpDirAccessible). Files and unknown names answer kpDirNonexistent. A
  // directory that is not accessible lists as null.
  void setAccessibility(const std::string& dir, kpDirAccessibility value);
  // What isReadable answers for an existing name (default true). Unknown
  // names answer false, or true with setUnknownNamesReadable.
  void setReadable(const std::string& name, bool readable);
  void setUnknownNamesReadable(bool on);
  // A name not beginning with '/' is looked up as given (and so is not
  // found) unless a base is set: then it is looked up below the base.
  void setRelativeBase(const std::string& base);

  // ---- Listings.
  // The order of the entries after "." and "..": insertion order (the
  // default); byte order, as a host that sorts; reverse insertion order,
  // as some file systems give; or an order drawn from the seed that is
  // drawn again whenever the directory changes, as a host whose order
  // depends on its whole contents.
  enum class Order { Insertion, Sorted, Reversed, Scrambled };
  void setListingOrder(Order order, unsigned seed = 0);
  void setDotEntries(bool on);
  // Attribute arrays: off unless switched on, for all directories or one.
  void setAttributesByDefault(bool on);
  void setAttributes(const std::string& dir, bool on);
  // Overrides the attribute word of one entry (its full name), e.g.
  // kAttrFile | kAttrClassDef, or a word that lies.
  void setEntryAttribute(const std::string& entry, unsigned short word);
  void clearEntryAttribute(const std::string& entry);
  // A real directory whose listing word (when attributes are on) says it is
  // a file; isDirectory still says directory. With attributes off every
  // plain directory already looks like a file to the reader.
  MemHost& addDirListedAsFile(const std::string& name, long mtime = 0);
  // readDirectory answers null for this directory.
  void setListingFails(const std::string& dir, bool fails);
  // Where listing buffers come from (malloc until set).
  using ListingAllocator = void* (*)(std::size_t);
  void setListingAllocator(ListingAllocator allocator);
  // The names (and words) readDirectory would give now, and whether it
  // gives words at all.
  std::vector<std::string> listing(const std::string& dir) const;
  std::vector<unsigned short> listingAttributes(const std::string& dir) const;
  bool listsWords(const std::string& dir) const;
  // Buffers (names and attribute arrays) handed out by readDirectory.
  std::size_t listingBlocksHandedOut() const { return listingBlocks_; }

  // ---- Working directory. changeDirectory succeeds for existing
  // directories and moves the fake working directory. With real chdir on,
  // it calls chdir(2) instead and returns its result.
  void setRealChdir(bool on);
  void setChangeDirectoryFails(bool fails);
  const std::string& fakeCwd() const { return fakeCwd_; }
  // The process's real working directory, added as a directory; returns
  // its name. Paths read the real one at creation.
  std::string addProcessCwd();
  static std::string processCwd();

  // ---- The callbacks, reading current().
  static char* readDirectory(kpPath path, const char* dirName, unsigned short** attributes);
  static kpDirAccessibility dirAccessibility(kpPath path, const char* dirName);
  static bool isReadable(const char* fileName);
  static bool isDirectory(kpPath path, const char* name);
  static long modificationTime(kpPath path, const char* name);
  static int changeDirectory(const char* dirName);
  static IoFns fns();

 protected:
  MemHost();
  virtual ~MemHost() = default;
  // Makes this host the one the callbacks read.
  void makeCurrent();
  // A setter was given a name the tree does not hold. The tests' host
  // turns this into a test failure; the plain host prints it.
  virtual void complain(const std::string& what);

 private:
  struct Node {
    bool directory = false;
    bool readable = true;
    bool listingFails = false;
    signed char attributes = -1;  // -1: the default
    kpDirAccessibility access = kpDirAccessible;
    long mtime = 0;
    std::vector<std::string> children;  // base names, insertion order
    unsigned version = 0;               // counts the changes of its listing
  };
  // A listing as readDirectory hands it out.
  struct ReadyListing {
    std::string names;  // each NUL-terminated, then one more NUL
    std::vector<unsigned short> words;
    bool withWords = false;
  };

  std::string key(const char* name) const;
  std::string key(const std::string& name) const { return key(name.c_str()); }
  static std::string parentOf(const std::string& key);
  static std::string baseOf(const std::string& key);
  static std::string childOf(const std::string& key, const std::string& base);
  Node* find(const std::string& name);
  const Node* find(const std::string& name) const;
  Node* findOrComplain(const std::string& name, const char* setter);
  Node& ensure(const std::string& key, bool directory);
  void eraseSubtree(const std::string& key);
  bool attributesOn(const Node& node) const;
  const ReadyListing& readyListing(const std::string& key, const Node& node);
  // A change of a directory's entries or of their words drops its ready
  // listing; a change of a listing option drops them all.
  void listingChanged(const std::string& dirKey) {
    if (!ready_.empty()) ready_.erase(dirKey);
    auto it = nodes_.find(dirKey);
    if (it != nodes_.end()) ++it->second.version;
  }
  void orderChildren(const Node& node, std::vector<std::string>& names) const;

  std::unordered_map<std::string, Node> nodes_;
  std::unordered_map<std::string, unsigned short> entryWords_;
  std::unordered_map<std::string, ReadyListing> ready_;
  bool dotEntries_ = true;
  Order order_ = Order::Insertion;
  unsigned orderSeed_ = 0;
  bool attributesByDefault_ = false;
  ListingAllocator allocator_ = nullptr;
  bool unknownReadable_ = false;
  bool realChdir_ = false;
  bool chdirFails_ = false;
  std::string relativeBase_;
  std::string fakeCwd_;
  std::size_t listingBlocks_ = 0;
};

}  // namespace bxtest

#endif
