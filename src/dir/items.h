// The item tree that caches a path's contents: file entries, plain
// subdirectory entries and directories whose contents are read (path,
// package, class and private directories, and the null directory).
#ifndef BXKPATH_DIR_ITEMS_H
#define BXKPATH_DIR_ITEMS_H

#include <stddef.h>
#include <stdint.h>

#include "bxkpath.h"
#include "dir/name_info.h"
#include "host/host_vec.h"
#include "host/limits.h"

class PathView;
class PathInfo;
class PathAllDirItemInfo;
class PathDirItemInfo;
class PathFileItemInfo;
class PathSubDirItemInfo;
class PathPackageDirItemInfo;
class PathClassDirItemInfo;
class PathPrivateDirItemInfo;
struct DirReader;
struct RefreshRequest;
class ChildIndex;
class ListingOrder;

// Bits of PathItemInfo::flags.
enum ItemFlag : uint32_t {
  kItemLinked = 1u << 0,
  kItemTopLevel = 1u << 1,
  kItemConfirmed = 1u << 3,
  kItemAwaitingResort = 1u << 4,  // listed in its path directory's newItems
  kItemLongExtension = 1u << 5,   // a file entry's extension follows it in its block
};

// Bits of PathAllDirItemInfo::dirFlags.
enum DirFlag : uint32_t {
  kDirStampTaken = 1u << 0,
  // The first listing did not give the file entries in strictly rising
  // byte order, so two file entries may carry the same name (re-reads
  // never file a name twice).
  kDirFilesMayRepeat = 1u << 1,
  // A class, package or private directory of this directory could not be
  // listed and is no longer a directory (say a link whose target went
  // away): the directory is read again after its children were refreshed,
  // which takes the child out of the tree as a fresh read would.
  kDirChildGone = 1u << 2,
  kDirReplaceMark = 1u << 7,
};

// refreshState values.
enum RefreshState : int32_t {
  DirNeverRead = 0,
  DirCurrent = 1,
  DirFrozen = 2,
  DirUnverified = 3,
  DirStale = 4,
};

// Which concrete class an item is (cheaper and clearer than RTTI probes).
enum class ItemClass : uint8_t {
  File,
  SubDir,
  PathDir,
  RelativeDir,
  NullDir,
  PrivateDir,
  ClassDir,
  PackageDir,
};

// Items carry no virtual table: what differs between the classes is
// chosen by itemClass, which keeps a file entry within kEntrySlotSize.
// Every item is destroyed through destroyIfUnused, which knows its class.
class PathItemInfo {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  PathItemInfo(ItemClass itemClass, PathView* path, PathAllDirItemInfo* parent, const char* name,
               bool confirmed);
  PathItemInfo(const PathItemInfo&) = delete;
  PathItemInfo& operator=(const PathItemInfo&) = delete;

  // The entry name as the directory listing gives it.
  char* getName(char* buffer);
  bool isNamed(const char* entryName);
  const char* getExtension();

  const char* exactName() const;
  // The path the item belongs to: a directory keeps it, an entry finds it
  // through its parent (which every item keeps alive).
  PathView* owningPath() const;
  // The path directory the item lies under (itself for one), or null for
  // an item without a parent: found through the parents, which every item
  // keeps alive, rather than kept in each item.
  PathDirItemInfo* pathDir() const;
  // Position of the item's path directory on the list, or 0 without one.
  int itemPosition() const;
  // The same-name list this item belongs to.
  int nameCategory() const;

  bool linked() const { return (flags & kItemLinked) != 0; }
  // False when memory ran out before the item's name could be kept.
  bool named() const { return nameInfo != nullptr && nameIndex >= 0; }
  // Takes the item out of its same-name list and destroys it unless
  // something still holds it: an entry that leaves its directory, or an
  // item that was just created and never filed anywhere.
  void unlinkAndRelease() {
    unlinkFromList();
    destroyIfUnused();
  }
  bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
  void setFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
  bool isFile() const { return itemClass == ItemClass::File; }
  bool isSubDir() const { return itemClass == ItemClass::SubDir; }
  bool isAllDir() const { return itemClass != ItemClass::File && itemClass != ItemClass::SubDir; }
  bool isPathDir() const {
    return itemClass == ItemClass::PathDir || itemClass == ItemClass::RelativeDir ||
           itemClass == ItemClass::NullDir;
  }
  PathAllDirItemInfo* asAllDir();
  PathDirItemInfo* asPathDir();
  PathFileItemInfo* asFile();

  // Links the item in at the head of its same-name list and records it in
  // its path directory's newItems. Run by each concrete constructor.
  void linkIn();
  // Moves the item within its same-name list so the list stays ordered by
  // position.
  void resortInNameList();
  // Takes the item out of its same-name list for a while, still linked and
  // holding its record (false when it is in no list); putBackInList files
  // it again at its place.
  bool liftFromList();
  void putBackInList();
  // Takes the item out of its same-name list and clears linked.
  void unlinkFromList();

  // Counted references (kpDir handles, iterators).
  void retain() { ++refCount; }
  // Drops a reference; destroys the item when it is unlinked and no longer
  // referenced.
  void releaseRef();
  // Destroys the item when it is unlinked and unreferenced.
  void destroyIfUnused();

  PathItemInfo* nextSameName = nullptr;
  PathItemInfo* prevSameName = nullptr;
  PathAllDirItemInfo* parent = nullptr;
  PathNameInfo* nameInfo = nullptr;  // held while the item lives
  uint32_t refCount = 0;
  int32_t nameIndex = -1;
  // The parent's readCount when a listing last showed the item (or when it
  // was made): a re-read starts by counting up readCount, and what its
  // listing does not show again is left behind.
  uint16_t seenRead = 0;
  ItemClass itemClass;
  // ItemFlag bits; with classdefState, one byte.
  uint8_t flags : 6;
  // File entries only: 0 unknown, 1 class definition, 2 not.
  uint8_t classdefState : 2;
  // A file entry's extension fills the bytes up to kEntrySlotSize.

 protected:
  // The non-virtual destructors run from destroyIfUnused only, once the
  // item has let go of its name and its parent.
  ~PathItemInfo() = default;

 private:
  // Lets go of what the item holds in others (its name record, its slot in
  // newItems, its parent), while the whole item is still alive.
  void detach();
  // Runs the destructor of the item's own class and frees its storage.
  static void destroy(PathItemInfo* item);
  void placeInList(SameNameList* list);
};

class PathFileItemInfo : public PathItemInfo {
 public:
  // A new file entry (see the constructor), its storage fitted to the
  // extension; null when memory runs out.
  static PathFileItemInfo* create(PathView* path, PathAllDirItemInfo* parent, const char* baseName,
                                  const char* extension, bool confirmed, uint32_t classdefState);
  // Frees a file entry made by create.
  static void destroy(PathFileItemInfo* file);

  // Splits an entry name into base (kBaseNameBufferSize bytes) and
  // extension; false when the base name is longer than the limit.
  static bool splitEntryName(const char* entryName, char* base, const char** extension);
  char* fileName(char* buffer);
  bool carriesEntryName(const char* entryName);
  const char* extension() const;

  // Whether the extension follows the entry in its block rather than
  // lying in the entry's own bytes.
  bool extensionOnHeap() const { return hasFlag(kItemLongExtension); }

 private:
  // baseName is the entry name before its extension; extension is what
  // follows the last '.' (null without one, "" for a trailing dot).
  PathFileItemInfo(PathView* path, PathAllDirItemInfo* parent, const char* baseName,
                   const char* extension, bool confirmed, uint32_t classdefState);
  ~PathFileItemInfo() = default;

  // Up to kMaxShortExtensionLength characters with their NUL; all zero for
  // none and "." (a character no extension holds) for an empty one. A
  // longer extension follows the entry (kItemLongExtension).
  char shortExtension_[kShortExtensionBufferSize];
};

class PathSubDirItemInfo : public PathItemInfo {
 public:
  // Plain subdirectory entries share the file entries' slots.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  PathSubDirItemInfo(PathView* path, PathAllDirItemInfo* parent, const char* name, bool confirmed);
};

// The slots of file and plain subdirectory entries (read by the structure
// checks).
class SlabPool;
SlabPool& entrySlots();

class PathAllDirItemInfo : public PathItemInfo {
 public:
  PathAllDirItemInfo(ItemClass itemClass, PathView* path, PathAllDirItemInfo* parent,
                     const char* name, bool confirmed, int32_t dirType);

  // Files the entries of a first listing.
  void populate(DirReader& reader, bool freeze);
  // Files the entries of a new listing of a known directory, then takes
  // out the children it no longer lists.
  void rescan(DirReader& reader, const RefreshRequest& request);
  // The directory leaves the tree: event 4, children disposed, unlinked.
  void dispose();

  // Full directory name into buffer (at least kFullNameBufferSize bytes);
  // the empty string for the null directory.
  char* fullName(char* buffer);
  // The same, returning the name's length.
  size_t writeFullName(char* buffer);
  PathFileItemInfo* findFile(const char* entryName);
  PathSubDirItemInfo* findSubDir(const char* name);
  PathPackageDirItemInfo* findPackageDir(const char* name);
  PathClassDirItemInfo* findClassDir(const char* name);
  PathFileItemInfo* nextFileNamed(PathFileItemInfo* after, const char* name, bool exactCase);
  // Removes every child (used by disposal, rescans and hiding).
  void clearChildren();
  bool frozen() const { return refreshState == DirFrozen; }

  PathView* path = nullptr;  // for the entries too, which keep none
  HostVec<PathFileItemInfo*> files;
  HostVec<PathPackageDirItemInfo*> packageDirs;
  HostVec<PathClassDirItemInfo*> classDirs;
  HostVec<PathSubDirItemInfo*> subDirs;
  PathPrivateDirItemInfo* privateDir = nullptr;
  long dirTimeStamp = 0;
  uint32_t checkCount = 0;
  int32_t dirType = 0;
  RefreshState refreshState = DirNeverRead;
  uint32_t stampTracking = 0;
  uint32_t dirFlags = 0;
  bool disposing = false;  // dispose has begun; a second call does nothing
  uint16_t readCount = 0;  // re-reads begun (see PathItemInfo::seenRead)
  // Counts every change of the four child vectors, so that an index built
  // over them (a re-read's ChildIndex) sees edits made behind its back.
  uint32_t childEdits = 0;
  void childrenChanged() { ++childEdits; }
  // Where the parent's last listing put this class, package or private
  // directory: its rank among the entries the parent filed, and the
  // number of the parent's files listed before it. A re-read places new
  // same-name items by them (see listing_order.h).
  uint32_t entryRank = 0;
  uint32_t filesBefore = 0;

 protected:
  // Files one classified entry by the rules of this directory's class;
  // shared by populate and rescan (which passes the index of the children
  // it keeps when seen again).
  void fileEntry(DirReader& reader, bool freeze, ChildIndex* known, ListingOrder& order);
};

// A (list, index) pair: where a path directory sits in one list.
struct Membership {
  PathInfo* list;
  long index;
  bool operator==(const Membership& o) const { return list == o.list && index == o.index; }
};

class PathDirItemInfo : public PathAllDirItemInfo {
 public:
  PathDirItemInfo(PathView* path, const char* fullName, const char* simpleName, int32_t position,
                  ItemClass itemClass = ItemClass::PathDir);
  ~PathDirItemInfo();
  // A path directory is named by its full name.
  char* dirName(char* buffer);
  bool carriesFullName(const char* entryName);

  // Sorts every item created since the last re-sort into its list.
  void resortNewItems();
  // Takes an item that is being destroyed out of newItems. Items leave in
  // bulk mostly before a read files new ones, and a new item that leaves
  // again is among the latest, so the slot is looked for from the back.
  void forgetNewItem(PathItemInfo* item);
  // Slots of newItems looked at by forgetNewItem since the process started
  // (tests read it to see that a re-read stays linear).
  static uint64_t newItemSlotsSearched();
  // Re-sorts this directory's whole tree (after its position changed).
  void resortTree();
  Membership* membershipFor(PathInfo* list);

  int32_t position = -1;
  uint32_t memberCount = 1;
  HostVec<Membership> memberships;
  char* fullNameText = nullptr;  // owned; null for the null directory
  uint32_t fullNameLength = 0;   // of fullNameText
  bool preFrozen = false;
  HostVec<PathItemInfo*> newItems;

 protected:
  // For the null directory, which has no name.
  explicit PathDirItemInfo(PathView* path);
};

// A path directory whose name is relative to the process's directory.
class PathRelativeDirItemInfo : public PathDirItemInfo {
 public:
  PathRelativeDirItemInfo(PathView* path, const char* fullName, const char* simpleName,
                          int32_t position);
};

// The null directory: no name, type 0, position -1.
class NullDirItemInfo : public PathDirItemInfo {
 public:
  explicit NullDirItemInfo(PathView* path);
  // The null directory has no name (getName leaves the buffer as it is,
  // isNamed is false) and leaves without announcing itself.
  void disposeNull();
};

class PathPrivateDirItemInfo : public PathAllDirItemInfo {
 public:
  PathPrivateDirItemInfo(PathView* path, PathAllDirItemInfo* parent, const char* name,
                         bool confirmed);
};

class PathClassDirItemInfo : public PathAllDirItemInfo {
 public:
  PathClassDirItemInfo(PathView* path, PathAllDirItemInfo* parent, const char* name,
                       bool confirmed);
  // Named '@' and the class name.
  char* markedName(char* buffer);
  bool carriesMarkedName(const char* entryName);
};

class PathPackageDirItemInfo : public PathAllDirItemInfo {
 public:
  PathPackageDirItemInfo(PathView* path, PathAllDirItemInfo* parent, const char* name,
                         bool confirmed);
  // Named '+' and the package name.
  char* markedName(char* buffer);
  bool carriesMarkedName(const char* entryName);
};

inline PathView* PathItemInfo::owningPath() const {
  if (isAllDir()) return static_cast<const PathAllDirItemInfo*>(this)->path;
  return parent != nullptr ? parent->path : nullptr;
}

inline PathDirItemInfo* PathItemInfo::pathDir() const {
  const PathItemInfo* item = this;
  while (item != nullptr && !item->isPathDir()) item = item->parent;
  return static_cast<PathDirItemInfo*>(const_cast<PathItemInfo*>(item));
}

// The key a path directory of that (normalised) full name is filed and
// looked up under: its last component, or the whole name when the last
// component is empty (the root directory "/" is filed as "/").
const char* pathDirKey(const char* fullName);

// Whether file carries name as nextFileNamed matches it: without a '.' in
// name, the base name alone; else base name and extension, split at dot
// (name's last '.', baseLength bytes before it).
bool fileCarriesName(PathFileItemInfo* file, const char* name, const char* dot, size_t baseLength,
                     bool exactCase);

// The full name of any item (entries too) into a kFullNameBufferSize buffer.
char* fullNameOf(PathItemInfo* item, char* buffer);

// kpGetDirType for an item pointer (0 for null).
kpDirType dirTypeOf(const PathAllDirItemInfo* dir);

#endif
