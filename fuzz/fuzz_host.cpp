/*
 * Gives the fuzzers an in-memory tree to edit and connects it to the library's callbacks. Edits go
 * through setStamp, so a change to a directory's entries also moves its time stamp, and the
 * stamp's parity decides which kind of listing it gives. install wraps the tree's functions in an
 * observing layer and makes the result the default callbacks. That layer reports a call to the
 * hook, if one is set, while reset takes the tree back to a bare root and leaves the hook alone.
 */
#include "fuzz_host.h"

#include "host/host.h"
#include "memhost/host_layer.h"
#include "memhost/mem_host.h"

namespace fuzzhost {

namespace {

constexpr long kNewStamp = 1;
constexpr long kTouchStep = 2;  // keeps the parity, and so the listing kind

CallHook callHook = nullptr;

bxtest::MemHost& tree() { return bxtest::MemHost::current(); }

std::string parentOf(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return name.substr(0, slash);
}

std::string baseOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A directory lists attribute words while its stamp is odd.
void setStamp(const std::string& name, long mtime) {
  tree().setModificationTime(name, mtime);
  if (tree().isDir(name)) tree().setAttributes(name, (mtime & 1) != 0);
}

// Adding one flips the parity, so a directory going from stamp 1 to 2 stops listing attribute
// words.
void bump(const std::string& name) { setStamp(name, tree().modificationTimeOf(name) + 1); }

// Missing parents are made first, by recursion. On a bare root, "/a/b/f.k" makes "/a", "/a/b" and
// the file at stamp 1; each addition then bumps its parent, leaving both directories at 2.
void link(const std::string& name, bool directory) {
  if (name.empty() || name[0] != '/' || name == "/") return;
  std::string parent = parentOf(name);
  if (!tree().exists(parent)) link(parent, true);
  if (!tree().isDir(parent) || baseOf(name).empty()) return;
  if (!tree().exists(name)) {
    if (directory) {
      tree().addDir(name);
    } else {
      tree().addFile(name);
    }
    setStamp(name, kNewStamp);
  } else if (directory && !tree().isDir(name)) {
    tree().addDir(name, tree().modificationTimeOf(name));  // a file becomes a directory
  }
  // An existing name gets here too, so adding it again still moves the parent's stamp.
  bump(parent);
}

void quiet(const char*) {}

}  // namespace

void reset() {
  tree().reset();
  tree().setListingAllocator(hostMalloc);  // the final block count must balance
  tree().setDotEntries(false);
  tree().setRelativeBase("/");
  tree().setUnknownNamesReadable(true);
  setStamp("/", kNewStamp);
}

void addDir(const std::string& name) { link(name, true); }
void addFile(const std::string& name) { link(name, false); }

void remove(const std::string& name) {
  if (name == "/" || !tree().exists(name)) return;
  tree().remove(name);
  bump(parentOf(name));
}

void touch(const std::string& name) {
  if (tree().exists(name)) setStamp(name, tree().modificationTimeOf(name) + kTouchStep);
}

std::vector<std::string> names() { return tree().names(); }

std::vector<std::string> dirNames() {
  std::vector<std::string> dirs;
  for (const std::string& name : tree().names()) {
    if (tree().isDir(name)) dirs.push_back(name);
  }
  return dirs;
}

std::size_t size() { return tree().size(); }

void setCallHook(CallHook hook) { callHook = hook; }

void install() {
  reset();
  bxtest::HostLayer& layer = bxtest::HostLayer::current();
  layer.wrap(bxtest::MemHost::fns());
  layer.setObserver([](bxtest::Callback which, const char* name, const kpPath&) {
    if (callHook != nullptr) callHook(which, name);
  });
  bxtest::installDefaults(layer.fns());
  kpSetMessageFcns(quiet, quiet, quiet);
  setDiagSink(quiet);
}

}  // namespace fuzzhost
