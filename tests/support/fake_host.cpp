// The call log and its hooks, the captured messages and events
// (installation and the recording listeners: fake_host_install.cpp).
#include "support/fake_host.h"

#include <stdlib.h>

#include <algorithm>

#include "host/host.h"

namespace bxtest {

// Keeps the observable side of the test host: a log of callback calls, captured messages and
// recorded events, plus the hooks tests attach to them. The counting layer's observer feeds each
// call into record(), which logs it and then runs the hook set for that callback. All of it lives
// in the one instance behind current(), because the installed callbacks are plain functions that
// carry no object. State therefore lasts from test to test until reset() empties it.
const char* eventName(kpEventType event) {
  switch (event) {
    case kpEventDirReloaded:
      return "DirReloaded";
    case kpEventReplaceBegin:
      return "ReplaceBegin";
    case kpEventCWDChanging:
      return "CWDChanging";
    case kpEventRefreshBegin:
      return "RefreshBegin";
    case kpEventDirRemoved:
      return "DirRemoved";
    case kpEventDirAdded:
      return "DirAdded";
    case kpEventReplaceEnd:
      return "ReplaceEnd";
    case kpEventCWDChanged:
      return "CWDChanged";
    case kpEventRefreshEnd:
      return "RefreshEnd";
    case kpEventPathRemoved:
      return "PathRemoved";
  }
  return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the record's namespace.
// The quotes keep an empty name visible.
void PrintTo(const EventRecord& record, std::ostream* os) {
  *os << "{" << eventName(record.event) << ", \"" << record.dirName << "\", type "
      << static_cast<int>(record.dirType) << ", listener " << record.listener << "}";
}

void PrintTo(const CallRecord& record, std::ostream* os) {
  *os << callbackName(record.callback) << "(\"" << record.argument << "\")";
}

FakeHost& FakeHost::current() {
  static FakeHost host;
  return host;
}

FakeHost::FakeHost() {
  makeCurrent();
  reset();
}

void FakeHost::reset() {
  // Runs from the constructor too, so nothing here may go through current(): re-entering the
  // initialization of a function-local static is undefined.
  MemHost::reset();
  setListingAllocator(hostMalloc);
  HostLayer& layer = HostLayer::current();
  // Qualified on purpose: FakeHost's own fns() returns the layer's functions, and wrapping those
  // would make the layer call itself.
  layer.wrap(MemHost::fns());
  layer.setObserver([this](Callback callback, const char* name, const kpPath& path) {
    record(callback, name, path.get());
  });
  layer.setDelayNs(0);
  layer.resetCounts();
  log_.clear();
  callHooks_.clear();
  clearMessages();
  events_.clear();
  clearHooks();
}

// Lasts until the next reset(), which puts hostMalloc back, so call it after the reset.
void FakeHost::setPlainMallocListings(bool on) { setListingAllocator(on ? malloc : hostMalloc); }

void FakeHost::complain(const std::string& what) { ADD_FAILURE() << what; }

// ---- Calls.

void FakeHost::record(Callback callback, const char* argument, const PathMgr* path) {
  // A local copy, because a hook that calls back into the library can grow or clear log_ while it
  // still reads its record. The path is a bare pointer that keeps nothing alive: compare it, don't
  // follow it.
  CallRecord entry{callback, argument != nullptr ? argument : "", path};
  log_.push_back(entry);
  auto it = callHooks_.find(callback);
  if (it != callHooks_.end()) {
    CallHook hook = it->second;  // the hook may replace itself
    // The hook stays registered while it runs, so calls it causes can enter it again; hooks should
    // test the argument first.
    hook(entry);
  }
}

std::size_t FakeHost::calls(Callback callback) const {
  return static_cast<std::size_t>(std::count_if(
      log_.begin(), log_.end(), [&](const CallRecord& r) { return r.callback == callback; }));
}

std::size_t FakeHost::calls(Callback callback, const std::string& argument) const {
  return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [&](const CallRecord& r) {
    // Exact text match: after calls for "/a", "/a/f.k" and "/a", asking for "/a" gives 2.
    return r.callback == callback && r.argument == argument;
  }));
}

std::vector<std::string> FakeHost::callArguments(Callback callback) const {
  std::vector<std::string> arguments;
  for (const CallRecord& r : log_) {
    if (r.callback == callback) arguments.push_back(r.argument);
  }
  return arguments;
}

void FakeHost::resetCalls() { log_.clear(); }

void FakeHost::onCall(Callback callback, CallHook hook) {
  // One hook per callback: a new one replaces the old, and an empty one removes it, so record()
  // never calls an empty function.
  if (hook) {
    callHooks_[callback] = std::move(hook);
  } else {
    callHooks_.erase(callback);
  }
}

// ---- Messages.

void FakeHost::clearMessages() {
  errors_.clear();
  warnings_.clear();
  infos_.clear();
  diagnostics_.clear();
}

// Null text is stored as an empty string, keeping one entry per call.
void FakeHost::errorFcn(const char* text) { current().errors_.emplace_back(text ? text : ""); }
void FakeHost::warningFcn(const char* text) { current().warnings_.emplace_back(text ? text : ""); }
void FakeHost::infoFcn(const char* text) { current().infos_.emplace_back(text ? text : ""); }
void FakeHost::diagSink(const char* text) { current().diagnostics_.emplace_back(text ? text : ""); }

// ---- Events (recording lives with the listeners).

std::vector<kpEventType> FakeHost::eventTypes() const {
  std::vector<kpEventType> types;
  for (const EventRecord& r : events_) types.push_back(r.event);
  return types;
}

std::vector<EventRecord> FakeHost::eventsOf(kpEventType event) const {
  std::vector<EventRecord> found;
  for (const EventRecord& r : events_) {
    if (r.event == event) found.push_back(r);
  }
  return found;
}

void FakeHost::clearEvents() { events_.clear(); }

void FakeHost::onEvent(kpEventType event, EventHook hook) {
  if (hook) {
    eventHooks_[static_cast<int>(event)] = std::move(hook);
  } else {
    eventHooks_.erase(static_cast<int>(event));
  }
}

void FakeHost::onAnyEvent(EventHook hook) { anyEventHook_ = std::move(hook); }

void FakeHost::clearHooks() {
  eventHooks_.clear();
  // The any-event hook is separate from the per-event map, so it needs its own reset.
  anyEventHook_ = nullptr;
  callHooks_.clear();
}

}  // namespace bxtest
