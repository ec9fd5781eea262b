// The exported calls for callbacks, path creation, lookup and removal.
#include <unistd.h>

#include "bxkpath.h"
#include "host/messages.h"
#include "path/path_mgr.h"
#include "path/registry.h"

namespace {

int builtInChangeDirectory(const char* dirName) { return chdir(dirName); }

IoFcns defaults = {nullptr, nullptr, nullptr, nullptr, nullptr, builtInChangeDirectory};
bool defaultsComplete = false;

bool updateDefaults(kpReadDirectoryFcn readDirectory, kpDirAccessibilityFcn dirAccessibility,
                    kpIsReadableFcn isReadable, kpIsDirectoryFcn isDirectory,
                    kpModificationTimeFcn modificationTime) {
  if (readDirectory) defaults.readDirectory = readDirectory;
  if (dirAccessibility) defaults.dirAccessibility = dirAccessibility;
  if (isReadable) defaults.isReadable = isReadable;
  if (isDirectory) defaults.isDirectory = isDirectory;
  if (modificationTime) defaults.modificationTime = modificationTime;
  defaultsComplete = defaults.readDirectory && defaults.dirAccessibility && defaults.isReadable &&
                     defaults.isDirectory && defaults.modificationTime;
  return defaultsComplete;
}

void storePathFcns(PathMgr* mgr, kpReadDirectoryFcn readDirectory,
                   kpDirAccessibilityFcn dirAccessibility, kpIsReadableFcn isReadable,
                   kpIsDirectoryFcn isDirectory, kpModificationTimeFcn modificationTime,
                   kpChangeDirectoryFcn changeDirectory) {
  IoFcns& f = mgr->ioFcns;
  f.readDirectory = readDirectory ? readDirectory : defaults.readDirectory;
  f.dirAccessibility = dirAccessibility ? dirAccessibility : defaults.dirAccessibility;
  f.isReadable = isReadable ? isReadable : defaults.isReadable;
  f.isDirectory = isDirectory ? isDirectory : defaults.isDirectory;
  f.modificationTime = modificationTime ? modificationTime : defaults.modificationTime;
  f.changeDirectory = changeDirectory ? changeDirectory : defaults.changeDirectory;
}

}  // namespace

const IoFcns& defaultIoFcns() { return defaults; }
bool allDefaultsSet() { return defaultsComplete; }

bool kpSetDefaultIOFcns(kpReadDirectoryFcn readDirectory, kpDirAccessibilityFcn dirAccessibility,
                        kpIsReadableFcn isReadable, kpIsDirectoryFcn isDirectory,
                        kpModificationTimeFcn modificationTime) {
  bool complete =
      updateDefaults(readDirectory, dirAccessibility, isReadable, isDirectory, modificationTime);
  defaults.changeDirectory = builtInChangeDirectory;
  return complete;
}

bool kpSetDefaultIOFcnsNew(kpReadDirectoryFcn readDirectory, kpDirAccessibilityFcn dirAccessibility,
                           kpIsReadableFcn isReadable, kpIsDirectoryFcn isDirectory,
                           kpModificationTimeFcn modificationTime,
                           kpChangeDirectoryFcn changeDirectory) {
  bool complete =
      updateDefaults(readDirectory, dirAccessibility, isReadable, isDirectory, modificationTime);
  defaults.changeDirectory = changeDirectory ? changeDirectory : builtInChangeDirectory;
  return complete;
}

bool kpSetIOFcns(kpPath path, kpReadDirectoryFcn readDirectory,
                 kpDirAccessibilityFcn dirAccessibility, kpIsReadableFcn isReadable,
                 kpIsDirectoryFcn isDirectory, kpModificationTimeFcn modificationTime) {
  if (assertPathInvalid(path)) return true;
  storePathFcns(path.get(), readDirectory, dirAccessibility, isReadable, isDirectory,
                modificationTime, nullptr);
  return true;
}

bool kpSetIOFcnsNew(kpPath path, kpReadDirectoryFcn readDirectory,
                    kpDirAccessibilityFcn dirAccessibility, kpIsReadableFcn isReadable,
                    kpIsDirectoryFcn isDirectory, kpModificationTimeFcn modificationTime,
                    kpChangeDirectoryFcn changeDirectory) {
  if (assertPathInvalid(path)) return true;
  storePathFcns(path.get(), readDirectory, dirAccessibility, isReadable, isDirectory,
                modificationTime, changeDirectory);
  return true;
}

void kpUpdatePathArrayDefaultIOFcns() {
  StringHashTable& registry = pathRegistry();
  for (uint32_t b = 0; b < registry.bucketCount(); ++b) {
    for (StringHashTable::HashEntry* e = registry.bucketHead(b); e != nullptr; e = e->next) {
      static_cast<PathMgr*>(e->value)->ioFcns = defaults;
    }
  }
}

void kpDiagnostics(int /*level*/) {}

kpPath kpCreatePathWithPreFrozen(int /*unused*/, const char* name, const char* preFrozenPrefix,
                                 kpCaseSensitivity caseSensitivity, bool suppressChangeNotify) {
  if (!defaultsComplete) {
    sendError("Cannot construct a Path until all default I/O functions have been set", nullptr);
    return kpPath();
  }
  // A null name is registered (and found) as the empty name, but the path
  // keeps it null.
  if (pathRegistry().find(name) != nullptr) {
    sendError("Duplicate path name %s specified, cannot construct path", name);
    return kpPath();
  }
  PathMgr* mgr = new PathMgr(name, preFrozenPrefix, caseSensitivity, suppressChangeNotify);
  return kpPath(mgr);
}

kpPath kpCreatePath(int unused, const char* name) {
  return kpCreatePathWithPreFrozen(unused, name, "", kpCaseSensitiveStrict, false);
}

kpPath kpLookupPath(const char* name) {
  return kpPath(static_cast<PathMgr*>(pathRegistry().find(name)));
}

const char* kpLookupPathname(kpPath path) {
  PathMgr* mgr = path.get();
  return mgr != nullptr && mgr->valid ? mgr->name : nullptr;
}

void kpRemovePath(kpPath path) {
  if (pathIsUsable(path.get())) path.get()->teardown();
}

bool kpTerminate() {
  StringHashTable& registry = pathRegistry();
  if (registry.count() == 0) return true;
  // Take handles on every registered path first (registry order), so that
  // a listener removing another path during event 9 cannot leave the walk
  // on a freed entry.
  HostVec<PathMgr*> paths;
  for (uint32_t b = 0; b < registry.bucketCount(); ++b) {
    for (StringHashTable::HashEntry* e = registry.bucketHead(b); e != nullptr; e = e->next) {
      PathMgr* mgr = static_cast<PathMgr*>(e->value);
      if (paths.push_back(mgr)) ++mgr->refCount;
    }
  }
  for (PathMgr* mgr : paths) {
    if (mgr->valid) mgr->teardown();
  }
  for (PathMgr* mgr : paths) releasePathRef(mgr);
  return false;
}

void kpSetCaseSensitivity(kpPath path, bool caseSensitive) {
  if (pathIsUsable(path.get())) path.get()->caseSensitive = caseSensitive;
}

bool kpGetPathCaseSensitivity(kpPath path) {
  return pathIsUsable(path.get()) && path.get()->caseSensitive;
}

int kpNonNotifiedRemoteCWDRefreshPolicy(kpPath, kpRefreshPolicy) { return 1; }
int kpNonNotifiedRemotePathRefreshPolicy(kpPath, kpRefreshPolicy) { return 1; }
int kpSetNotificationHandleWarnings(kpPath, kpWarnInvalidCNH) { return 0; }
int kpSetFreezeAllAddedDirectories(kpPath, bool) { return 0; }
