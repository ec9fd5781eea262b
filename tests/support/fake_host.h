// The tests' host: the shared in-memory file system (memhost/mem_host.h)
// behind the counting layer, with a log of every callback call, hooks into
// those calls, capturing message functions and recording listeners.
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
#include "memhost/host_layer.h"
#include "memhost/mem_host.h"

namespace bxtest {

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

class FakeHost : public MemHost {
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
  // The counting layer is set back to hand calls to the file system and
  // log them here.
  void reset();

  // ---- Installation.
  // Installs the six callbacks as the process defaults (the sixth only when
  // withChangeDirectory; otherwise the library's built-in one stays), the
  // capturing message functions, and the capturing diagnostic sink.
  void install(bool withChangeDirectory = true);
  // Gives one path the six fake callbacks (kpSetIOFcnsNew).
  static void installIo(kpPath path);

  // ---- The file system and its listings: see MemHost. Listings come from
  // the library's allocator, or from plain malloc on request.
  void setPlainMallocListings(bool on);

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

  // ---- The callbacks the fake host installs: the counting layer's, which
  // log each call here and hand it to the file system (MemHost's own
  // callbacks, hidden here, skip the log).
  static constexpr kpReadDirectoryFcn readDirectory = HostLayer::readDirectory;
  static constexpr kpDirAccessibilityFcn dirAccessibility = HostLayer::dirAccessibility;
  static constexpr kpIsReadableFcn isReadable = HostLayer::isReadable;
  static constexpr kpIsDirectoryFcn isDirectory = HostLayer::isDirectory;
  static constexpr kpModificationTimeFcn modificationTime = HostLayer::modificationTime;
  static constexpr kpChangeDirectoryFcn changeDirectory = HostLayer::changeDirectory;
  static IoFns fns() { return tableOf<FakeHost>(); }
  static void errorFcn(const char* text);
  static void warningFcn(const char* text);
  static void infoFcn(const char* text);
  static void diagSink(const char* text);

  // Used by the recording listeners.
  void recordEvent(int listener, kpEventType event, const kpDir& dir);

 protected:
  void complain(const std::string& what) override;

 private:
  FakeHost();
  void record(Callback callback, const char* argument, const PathMgr* path);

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
