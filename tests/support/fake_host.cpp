// The fake file system and the six I/O callbacks. Nothing here calls the
// library's exported interface (that lives in fake_host_install.cpp), so a
// test of the callbacks alone links without the rest of the library.
#include "support/fake_host.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "host/host.h"

namespace bxtest {

const char* callbackName(Callback callback) {
  switch (callback) {
    case Callback::ReadDirectory:
      return "readDirectory";
    case Callback::DirAccessibility:
      return "dirAccessibility";
    case Callback::IsReadable:
      return "isReadable";
    case Callback::IsDirectory:
      return "isDirectory";
    case Callback::ModificationTime:
      return "modificationTime";
    case Callback::ChangeDirectory:
      return "changeDirectory";
  }
  return "?";
}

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

void FakeHost::reset() {
  nodes_.clear();
  nodes_["/"].directory = true;
  entryWords_.clear();
  dotEntries_ = true;
  attributesByDefault_ = false;
  plainMalloc_ = false;
  realChdir_ = false;
  chdirFails_ = false;
  fakeCwd_ = processCwd();
  listingBlocks_ = 0;
  log_.clear();
  callHooks_.clear();
  clearMessages();
  events_.clear();
  clearHooks();
}

// ---- Names.

std::string FakeHost::key(const std::string& name) {
  std::string k = name;
  while (k.size() > 1 && k.back() == '/') k.pop_back();
  return k;
}

std::string FakeHost::parentOf(const std::string& key) {
  size_t slash = key.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return key.size() > 1 ? "/" : std::string();
  return key.substr(0, slash);
}

std::string FakeHost::baseOf(const std::string& key) {
  size_t slash = key.rfind('/');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

FakeHost::Node* FakeHost::find(const std::string& name) {
  auto it = nodes_.find(key(name));
  return it == nodes_.end() ? nullptr : &it->second;
}

const FakeHost::Node* FakeHost::find(const std::string& name) const {
  auto it = nodes_.find(key(name));
  return it == nodes_.end() ? nullptr : &it->second;
}

FakeHost::Node& FakeHost::ensure(const std::string& k, bool directory) {
  auto it = nodes_.find(k);
  if (it != nodes_.end()) return it->second;
  std::string parent = parentOf(k);
  if (!parent.empty()) {
    Node& up = ensure(parent, true);
    up.directory = true;
    up.children.push_back(baseOf(k));
  }
  Node& node = nodes_[k];
  node.directory = directory;
  return node;
}

// ---- The file system.

FakeHost& FakeHost::addDir(const std::string& name, long mtime) {
  Node& node = ensure(key(name), true);
  node.directory = true;
  node.mtime = mtime;
  return *this;
}

FakeHost& FakeHost::addFile(const std::string& name, long mtime) {
  ensure(key(name), false).mtime = mtime;
  return *this;
}

FakeHost& FakeHost::addTree(std::initializer_list<std::string> names) {
  return addTree(std::vector<std::string>(names));
}

FakeHost& FakeHost::addTree(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!name.empty() && name.back() == '/') {
      addDir(name);
    } else {
      addFile(name);
    }
  }
  return *this;
}

void FakeHost::eraseSubtree(const std::string& k) {
  auto it = nodes_.find(k);
  if (it == nodes_.end()) return;
  std::vector<std::string> children = it->second.children;
  for (const std::string& child : children) eraseSubtree(k == "/" ? "/" + child : k + "/" + child);
  nodes_.erase(k);
}

void FakeHost::remove(const std::string& name) {
  std::string k = key(name);
  if (k == "/" || nodes_.find(k) == nodes_.end()) return;
  eraseSubtree(k);
  Node* parent = find(parentOf(k));
  if (parent != nullptr) {
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), baseOf(k)), c.end());
  }
}

bool FakeHost::exists(const std::string& name) const { return find(name) != nullptr; }

bool FakeHost::isDir(const std::string& name) const {
  const Node* node = find(name);
  return node != nullptr && node->directory;
}

void FakeHost::setModificationTime(const std::string& name, long mtime) {
  Node* node = find(name);
  if (node == nullptr) {
    ADD_FAILURE() << "setModificationTime: no such name " << name;
    return;
  }
  node->mtime = mtime;
}

long FakeHost::modificationTimeOf(const std::string& name) const {
  const Node* node = find(name);
  return node == nullptr ? 0 : node->mtime;
}

void FakeHost::touch(const std::string& name) {
  setModificationTime(name, modificationTimeOf(name) + 1);
}

void FakeHost::setAccessibility(const std::string& dir, kpDirAccessibility value) {
  Node* node = find(dir);
  if (node == nullptr) {
    ADD_FAILURE() << "setAccessibility: no such name " << dir;
    return;
  }
  node->access = value;
}

void FakeHost::setReadable(const std::string& name, bool readable) {
  Node* node = find(name);
  if (node == nullptr) {
    ADD_FAILURE() << "setReadable: no such name " << name;
    return;
  }
  node->readable = readable;
}

// ---- Listings.

void FakeHost::setDotEntries(bool on) { dotEntries_ = on; }
void FakeHost::setAttributesByDefault(bool on) { attributesByDefault_ = on; }

void FakeHost::setAttributes(const std::string& dir, bool on) {
  Node* node = find(dir);
  if (node == nullptr) {
    ADD_FAILURE() << "setAttributes: no such name " << dir;
    return;
  }
  node->attributes = on ? 1 : 0;
}

void FakeHost::setEntryAttribute(const std::string& entry, unsigned short word) {
  entryWords_[key(entry)] = word;
}

void FakeHost::clearEntryAttribute(const std::string& entry) { entryWords_.erase(key(entry)); }

FakeHost& FakeHost::addDirListedAsFile(const std::string& name, long mtime) {
  addDir(name, mtime);
  setEntryAttribute(name, kAttrFile);
  return *this;
}

void FakeHost::setListingFails(const std::string& dir, bool fails) {
  Node* node = find(dir);
  if (node == nullptr) {
    ADD_FAILURE() << "setListingFails: no such name " << dir;
    return;
  }
  node->listingFails = fails;
}

void FakeHost::setPlainMallocListings(bool on) { plainMalloc_ = on; }

bool FakeHost::attributesOn(const Node& node) const {
  return node.attributes < 0 ? attributesByDefault_ : node.attributes != 0;
}

std::vector<std::string> FakeHost::listing(const std::string& dir) const {
  std::vector<std::string> names;
  const Node* node = find(dir);
  if (node == nullptr || !node->directory) return names;
  if (dotEntries_) {
    names.push_back(".");
    names.push_back("..");
  }
  names.insert(names.end(), node->children.begin(), node->children.end());
  return names;
}

std::vector<unsigned short> FakeHost::listingAttributes(const std::string& dir) const {
  std::vector<unsigned short> words;
  std::string k = key(dir);
  const Node* node = find(k);
  if (node == nullptr || !node->directory) return words;
  if (dotEntries_) words.insert(words.end(), 2, kAttrDirectory);
  for (const std::string& child : node->children) {
    std::string full = k == "/" ? "/" + child : k + "/" + child;
    auto over = entryWords_.find(full);
    if (over != entryWords_.end()) {
      words.push_back(over->second);
    } else {
      words.push_back(find(full)->directory ? kAttrDirectory : kAttrFile);
    }
  }
  return words;
}

// ---- Working directory.

void FakeHost::setRealChdir(bool on) { realChdir_ = on; }
void FakeHost::setChangeDirectoryFails(bool fails) { chdirFails_ = fails; }

std::string FakeHost::processCwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string FakeHost::addProcessCwd() {
  std::string cwd = processCwd();
  addDir(cwd);
  return cwd;
}

// ---- Calls.

void FakeHost::record(Callback callback, const char* argument, const PathMgr* path) {
  CallRecord entry{callback, argument != nullptr ? argument : "", path};
  log_.push_back(entry);
  auto it = callHooks_.find(callback);
  if (it != callHooks_.end()) {
    CallHook hook = it->second;  // the hook may replace itself
    hook(entry);
  }
}

std::size_t FakeHost::calls(Callback callback) const {
  return static_cast<std::size_t>(std::count_if(
      log_.begin(), log_.end(), [&](const CallRecord& r) { return r.callback == callback; }));
}

std::size_t FakeHost::calls(Callback callback, const std::string& argument) const {
  return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [&](const CallRecord& r) {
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
  anyEventHook_ = nullptr;
  callHooks_.clear();
}

// ---- The callbacks.

char* FakeHost::readDirectory(kpPath path, const char* dirName, unsigned short** attributes) {
  FakeHost& host = current();
  host.record(Callback::ReadDirectory, dirName, path.get());
  if (dirName == nullptr) return nullptr;
  const Node* node = host.find(dirName);
  if (node == nullptr || !node->directory || node->listingFails ||
      node->access != kpDirAccessible) {
    return nullptr;
  }
  std::vector<std::string> names = host.listing(dirName);
  size_t size = 1;
  for (const std::string& n : names) size += n.size() + 1;
  char* buffer = static_cast<char*>(host.plainMalloc_ ? malloc(size) : hostMalloc(size));
  if (buffer == nullptr) return nullptr;
  ++host.listingBlocks_;
  char* p = buffer;
  for (const std::string& n : names) {
    memcpy(p, n.c_str(), n.size() + 1);
    p += n.size() + 1;
  }
  *p = '\0';
  if (attributes != nullptr && host.attributesOn(*node)) {
    std::vector<unsigned short> words = host.listingAttributes(dirName);
    size_t bytes = (words.empty() ? 1 : words.size()) * sizeof(unsigned short);
    auto* array =
        static_cast<unsigned short*>(host.plainMalloc_ ? malloc(bytes) : hostMalloc(bytes));
    if (array != nullptr) {
      ++host.listingBlocks_;
      std::copy(words.begin(), words.end(), array);
      *attributes = array;
    }
  }
  return buffer;
}

kpDirAccessibility FakeHost::dirAccessibility(kpPath path, const char* dirName) {
  FakeHost& host = current();
  host.record(Callback::DirAccessibility, dirName, path.get());
  const Node* node = dirName != nullptr ? host.find(dirName) : nullptr;
  if (node == nullptr || !node->directory) return kpDirNonexistent;
  return node->access;
}

bool FakeHost::isReadable(const char* fileName) {
  FakeHost& host = current();
  host.record(Callback::IsReadable, fileName, nullptr);
  const Node* node = fileName != nullptr ? host.find(fileName) : nullptr;
  return node != nullptr && node->readable;
}

bool FakeHost::isDirectory(kpPath path, const char* name) {
  FakeHost& host = current();
  host.record(Callback::IsDirectory, name, path.get());
  return name != nullptr && host.isDir(name);
}

long FakeHost::modificationTime(kpPath path, const char* name) {
  FakeHost& host = current();
  host.record(Callback::ModificationTime, name, path.get());
  return name != nullptr ? host.modificationTimeOf(name) : 0;
}

int FakeHost::changeDirectory(const char* dirName) {
  FakeHost& host = current();
  host.record(Callback::ChangeDirectory, dirName, nullptr);
  if (dirName == nullptr || host.chdirFails_) return -1;
  if (host.realChdir_) {
    int result = chdir(dirName);
    if (result == 0) host.fakeCwd_ = dirName;
    return result;
  }
  if (!host.isDir(dirName)) return -1;
  host.fakeCwd_ = dirName;
  return 0;
}

}  // namespace bxtest
