#include "fuzz_host.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "host/host.h"

namespace fuzzhost {

std::map<std::string, Node>& nodes() {
  static std::map<std::string, Node> all;
  return all;
}

namespace {

CallHook callHook = nullptr;

void enter(CallbackId which, const char* name) {
  if (callHook != nullptr) callHook(which, name);
}

// The tree key of a name the library passes: relative names resolve
// against "/".
std::string keyOf(const char* name) {
  if (name == nullptr) return std::string();
  if (name[0] == '/' || name[0] == '\0') return name;
  return std::string("/") + name;
}

std::string parentOf(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return name.substr(0, slash);
}

std::string baseOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void link(const std::string& name, bool directory) {
  if (name.empty() || name[0] != '/' || name == "/") return;
  std::string parent = parentOf(name);
  if (nodes().count(parent) == 0) link(parent, true);
  if (!nodes()[parent].directory) return;
  auto& kids = nodes()[parent].children;
  std::string base = baseOf(name);
  if (base.empty()) return;
  if (std::find(kids.begin(), kids.end(), base) == kids.end()) kids.push_back(base);
  nodes()[name].directory = directory;
  nodes()[parent].mtime++;
}

char* listDirectory(kpPath, const char* dirName, unsigned short** attributes) {
  enter(kReadDirectory, dirName);
  std::string key = keyOf(dirName);
  auto it = nodes().find(key);
  if (it == nodes().end() || !it->second.directory) return nullptr;
  size_t total = 1;
  for (auto& kid : it->second.children) total += kid.size() + 1;
  char* buffer = static_cast<char*>(hostMalloc(total));
  if (buffer == nullptr) return nullptr;
  unsigned short* words = nullptr;
  if (attributes != nullptr && (it->second.mtime & 1)) {
    words = static_cast<unsigned short*>(
        hostMalloc(sizeof(unsigned short) * (it->second.children.size() + 1)));
  }
  char* p = buffer;
  size_t i = 0;
  for (auto& kid : it->second.children) {
    memcpy(p, kid.c_str(), kid.size() + 1);
    p += kid.size() + 1;
    if (words != nullptr) {
      auto child = nodes().find(key + (key != "/" ? "/" : "") + kid);
      words[i] = (child != nodes().end() && child->second.directory) ? 0x4000 : 0x8000;
    }
    ++i;
  }
  *p = '\0';
  if (attributes != nullptr) *attributes = words;
  return buffer;
}

kpDirAccessibility accessibility(kpPath, const char* name) {
  enter(kDirAccessibility, name);
  auto it = nodes().find(keyOf(name));
  return (it != nodes().end() && it->second.directory) ? kpDirAccessible : kpDirNonexistent;
}

bool readable(const char* name) {
  enter(kIsReadable, name);
  return name != nullptr && name[0] != '\0';
}

bool directoryExists(const char* name) {
  auto it = nodes().find(keyOf(name));
  return it != nodes().end() && it->second.directory;
}

bool isDirectory(kpPath, const char* name) {
  enter(kIsDirectory, name);
  return directoryExists(name);
}

long modificationTime(kpPath, const char* name) {
  enter(kModificationTime, name);
  auto it = nodes().find(keyOf(name));
  return it != nodes().end() ? it->second.mtime : 0;
}

int changeDirectory(const char* name) {
  enter(kChangeDirectory, name);
  return directoryExists(name) ? 0 : -1;
}

void quiet(const char*) {}

}  // namespace

void reset() {
  nodes().clear();
  nodes()["/"].directory = true;
}

void addDir(const std::string& name) { link(name, true); }
void addFile(const std::string& name) { link(name, false); }

void remove(const std::string& name) {
  if (name == "/" || nodes().count(name) == 0) return;
  std::string parent = parentOf(name);
  auto& kids = nodes()[parent].children;
  kids.erase(std::remove(kids.begin(), kids.end(), baseOf(name)), kids.end());
  nodes()[parent].mtime++;
  for (auto it = nodes().begin(); it != nodes().end();) {
    if (it->first == name || it->first.compare(0, name.size() + 1, name + "/") == 0) {
      it = nodes().erase(it);
    } else {
      ++it;
    }
  }
}

void touch(const std::string& name) {
  auto it = nodes().find(name);
  if (it != nodes().end()) it->second.mtime += 2;
}

void setCallHook(CallHook hook) { callHook = hook; }

void install() {
  reset();
  kpSetDefaultIOFcnsNew(listDirectory, accessibility, readable, isDirectory, modificationTime,
                        changeDirectory);
  kpSetMessageFcns(quiet, quiet, quiet);
  setDiagSink(quiet);
}

}  // namespace fuzzhost
