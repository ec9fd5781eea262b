// The parts of the fake host that call the library: installation, the
// recording listeners and the fixture.
#include "host/host.h"
#include "support/fake_host.h"
#include "support/invariants.h"

namespace bxtest {

namespace {

// Buffer size for a directory's full name, as the interface promises.
constexpr size_t kDirNameBuffer = 1281;

template <int N>
void recordingListener(kpEventType event, kpDir dir) {
  FakeHost::current().recordEvent(N, event, dir);
}

const kpListenerFcn kListeners[FakeHost::kListenerCount] = {
    recordingListener<0>, recordingListener<1>, recordingListener<2>, recordingListener<3>};

}  // namespace

void FakeHost::install(bool withChangeDirectory) {
  IoFns table = fns();
  if (!withChangeDirectory) table.changeDirectory = nullptr;
  installDefaults(table);
  kpSetMessageFcns(errorFcn, warningFcn, infoFcn);
  setDiagSink(diagSink);
}

void FakeHost::installIo(kpPath path) { installOn(path, fns()); }

kpListenerFcn FakeHost::listener(int which) {
  if (which < 0 || which >= kListenerCount) {
    ADD_FAILURE() << "FakeHost::listener(" << which << "): only " << kListenerCount << " exist";
    return kListeners[0];
  }
  return kListeners[which];
}

void FakeHost::recordEvent(int listener, kpEventType event, const kpDir& dir) {
  char name[kDirNameBuffer] = {0};
  kpGetDirName(dir, name);
  name[kDirNameBuffer - 1] = '\0';
  EventRecord entry{event, name, kpGetDirType(dir), listener};
  events_.push_back(entry);
  // Copies: a hook may install or clear hooks, and nested listener calls
  // may grow events_.
  auto it = eventHooks_.find(static_cast<int>(event));
  if (it != eventHooks_.end()) {
    EventHook hook = it->second;
    hook(entry, dir);
  }
  if (anyEventHook_) {
    EventHook hook = anyEventHook_;
    hook(entry, dir);
  }
}

void FakeHostTest::SetUp() {
  FakeHost& h = host();
  h.reset();
  h.install();
  // Whatever an earlier case in this process left registered goes now.
  kpTerminate();
  h.clearMessages();
  h.clearEvents();
  h.resetCalls();
}

void FakeHostTest::TearDown() {
  host().clearHooks();
  // Whatever a case did, the paths it keeps must still hold together.
  EXPECT_EQ(checkRegisteredPaths(), "");
}

}  // namespace bxtest
