// An in-memory host for tests: a fake file system behind the six I/O
// callbacks, capturing message functions, call counters and a recording
// listener.
//
// The callbacks are plain function pointers, so there is one fake host per
// process, reached through FakeHost::current(). A typical test:
//
//   class MyTest : public bxtest::FakeHostTest {};
//   TEST_F(MyTest, Something) {
//     host().addTree({"/a/f.k", "/a/@Q/Q.k", "/a/private/p.k", "/b/"});
//     kpPath path = kpCreatePathWithPreFrozen(0, "p", nullptr, kpCaseSensitive, false);
//     kpRegisterPathInterest(path, bxtest::FakeHost::listener());
//     kpAddDir(path, "/a", kpAddAtEnd);
//     EXPECT_EQ(host().calls(bxtest::Callback::ReadDirectory, "/a"), 1u);
//   }
#ifndef BXKPATH_TESTS_SUPPORT_FAKE_HOST_H
#define BXKPATH_TESTS_SUPPORT_FAKE_HOST_H

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bxkpath.h"

namespace bxtest {

// Listing attribute words (one per listed name).
constexpr unsigned short kAttrFile = 0x8000;
constexpr unsigned short kAttrDirectory = 0x4000;
constexpr unsigned short kAttrClassDef = 0x0001;     // with kAttrFile
constexpr unsigned short kAttrNotClassDef = 0x0002;  // with kAttrFile

// The six host I/O callbacks, in table order.
enum class Callback {
  ReadDirectory,
  DirAccessibility,
  IsReadable,
  IsDirectory,
  ModificationTime,
  ChangeDirectory,
};
const char* callbackName(Callback callback);

// One callback call: which callback, its name argument and the path handle
// it was given (null for isReadable and changeDirectory, which take none,
// and for a path that was already removed).
struct CallRecord {
  Callback callback;
  std::string argument;
  const PathMgr* path;
};

// One listener call: the event, the directory's full name (kpGetDirName)
// and type (kpGetDirType), and which recording listener got it.
struct EventRecord {
  kpEventType event;
  std::string dirName;
  kpDirType dirType;
  int listener;
};

const char* eventName(kpEventType event);
void PrintTo(const EventRecord& record, std::ostream* os);
void PrintTo(const CallRecord& record, std::ostream* os);

class FakeHost {
 public:
  // Hooks run from inside a callback or a listener call, after the call was
  // recorded. They may call back into the library.
  using CallHook = std::function<void(const CallRecord&)>;
  using EventHook = std::function<void(const EventRecord&, const kpDir&)>;

  // Number of distinct recording listener functions (see listener()).
  static constexpr int kListenerCount = 4;

  static FakeHost& current();

  // Forgets everything: file system, options, counters, call log, messages,
  // events and hooks. The fake working directory becomes the process's.
  void reset();

  // ---- Installation.
  // Installs the six callbacks as the process defaults (the sixth only when
  // withChangeDirectory; otherwise the library's built-in one stays), the
  // capturing message functions, and the capturing diagnostic sink.
  void install(bool withChangeDirectory = true);
  // Gives one path the six fake callbacks (kpSetIOFcnsNew).
  static void installIo(kpPath path);

  // ---- The fake file system. Names are absolute; a trailing '/' is
  // ignored; missing parent directories are created; "/" always exists.
  // Adding a name that exists keeps its node (and sets the time stamp).
  FakeHost& addDir(const std::string& name, long mtime = 0);
  FakeHost& addFile(const std::string& name, long mtime = 0);
  // Each name ending in '/' is a directory, every other name a file.
  FakeHost& addTree(std::initializer_list<std::string> names);
  FakeHost& addTree(const std::vector<std::string>& names);
  // Removes a file, or a directory with everything below it.
  void remove(const std::string& name);
  bool exists(const std::string& name) const;
  bool isDir(const std::string& name) const;

  void setModificationTime(const std::string& name, long mtime);
  long modificationTimeOf(const std::string& name) const;
  // Adds 1 to the time stamp.
  void touch(const std::string& name);

  // What dirAccessibility answers for an existing directory (default
  // kpDirAccessible). Files and unknown names answer kpDirNonexistent. A
  // directory that is not accessible lists as null.
  void setAccessibility(const std::string& dir, kpDirAccessibility value);
  // What isReadable answers for an existing name (default true; unknown
  // names answer false).
  void setReadable(const std::string& name, bool readable);

  // ---- Listings. Order: "." and ".." (unless switched off), then the
  // entries in insertion order.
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
  FakeHost& addDirListedAsFile(const std::string& name, long mtime = 0);
  // readDirectory answers null for this directory.
  void setListingFails(const std::string& dir, bool fails);
  // Listings come from the library's allocator by default; plain malloc
  // on request (both are malloc-compatible).
  void setPlainMallocListings(bool on);
  // The names (and words) readDirectory would give now.
  std::vector<std::string> listing(const std::string& dir) const;
  std::vector<unsigned short> listingAttributes(const std::string& dir) const;
  // Buffers (names and attribute arrays) handed out by readDirectory.
  std::size_t listingBlocksHandedOut() const { return listingBlocks_; }

  // ---- Working directory. changeDirectory succeeds for existing fake
  // directories and moves the fake working directory. With real chdir on,
  // it calls chdir(2) instead and returns its result.
  void setRealChdir(bool on);
  void setChangeDirectoryFails(bool fails);
  const std::string& fakeCwd() const { return fakeCwd_; }
  // The process's real working directory, added to the fake file system as
  // a directory; returns its name. Paths read the real one at creation.
  std::string addProcessCwd();
  static std::string processCwd();

  // ---- Calls.
  std::size_t calls(Callback callback) const;
  std::size_t calls(Callback callback, const std::string& argument) const;
  const std::vector<CallRecord>& callLog() const { return log_; }
  // The arguments of one callback's calls, in order.
  std::vector<std::string> callArguments(Callback callback) const;
  void resetCalls();
  void onCall(Callback callback, CallHook hook);

  // ---- Messages and diagnostics.
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::vector<std::string>& infos() const { return infos_; }
  // diagPrintf output, one entry per call ("asserted here\n", ...).
  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  void clearMessages();

  // ---- Listeners. listener(i) for i in [0, kListenerCount) are distinct
  // functions; each records into events() with its number.
  static kpListenerFcn listener(int which = 0);
  const std::vector<EventRecord>& events() const { return events_; }
  std::vector<kpEventType> eventTypes() const;
  // Events of one type, in order.
  std::vector<EventRecord> eventsOf(kpEventType event) const;
  void clearEvents();
  void onEvent(kpEventType event, EventHook hook);
  void onAnyEvent(EventHook hook);
  void clearHooks();

  // ---- The callbacks themselves.
  static char* readDirectory(kpPath path, const char* dirName, unsigned short** attributes);
  static kpDirAccessibility dirAccessibility(kpPath path, const char* dirName);
  static bool isReadable(const char* fileName);
  static bool isDirectory(kpPath path, const char* name);
  static long modificationTime(kpPath path, const char* name);
  static int changeDirectory(const char* dirName);
  static void errorFcn(const char* text);
  static void warningFcn(const char* text);
  static void infoFcn(const char* text);
  static void diagSink(const char* text);

  // Used by the recording listeners.
  void recordEvent(int listener, kpEventType event, const kpDir& dir);

 private:
  struct Node {
    bool directory = false;
    long mtime = 0;
    kpDirAccessibility access = kpDirAccessible;
    bool readable = true;
    int attributes = -1;  // -1: the default
    bool listingFails = false;
    std::vector<std::string> children;  // base names, insertion order
  };

  FakeHost() { reset(); }
  static std::string key(const std::string& name);
  static std::string parentOf(const std::string& key);
  static std::string baseOf(const std::string& key);
  Node* find(const std::string& name);
  const Node* find(const std::string& name) const;
  Node& ensure(const std::string& key, bool directory);
  void eraseSubtree(const std::string& key);
  bool attributesOn(const Node& node) const;
  void record(Callback callback, const char* argument, const PathMgr* path);

  std::map<std::string, Node> nodes_;
  std::map<std::string, unsigned short> entryWords_;
  bool dotEntries_ = true;
  bool attributesByDefault_ = false;
  bool plainMalloc_ = false;
  bool realChdir_ = false;
  bool chdirFails_ = false;
  std::string fakeCwd_;
  std::size_t listingBlocks_ = 0;

  std::vector<CallRecord> log_;
  std::map<Callback, CallHook> callHooks_;
  std::vector<std::string> errors_, warnings_, infos_, diagnostics_;
  std::vector<EventRecord> events_;
  std::map<int, EventHook> eventHooks_;
  EventHook anyEventHook_;
};

// Fixture: a fresh, installed fake host for every case. SetUp removes any
// path left registered (kpTerminate), resets the host and installs it.
class FakeHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static FakeHost& host() { return FakeHost::current(); }
};

}  // namespace bxtest

#endif
