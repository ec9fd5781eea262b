/*
 * Stands between the library and a wrapped table of host callbacks, so that calls can be counted,
 * watched and slowed. Each static callback finds the one process-wide layer, goes through enter(),
 * then passes its arguments to the matching inner entry or gives the fixed answer for a null one.
 * All state lives in that single layer without locking.
 */
#include "memhost/host_layer.h"

#include <time.h>

#include <utility>

namespace bxtest {

HostLayer& HostLayer::current() {
  static HostLayer layer;
  return layer;
}

void HostLayer::wrap(const IoFns& inner) { inner_ = inner; }
void HostLayer::setObserver(Observer observer) { observer_ = std::move(observer); }
void HostLayer::setDelayNs(long ns) { delayNs_ = ns; }

// Call wrap() first: the null test sees the inner table of this moment, and an unwrapped layer has
// no changeDirectory.
IoFns HostLayer::fns() const {
  IoFns table = tableOf<HostLayer>();
  if (inner_.changeDirectory == nullptr) table.changeDirectory = nullptr;
  return table;
}

void HostLayer::enter(Callback callback, uint64_t& counter, const char* name, const kpPath& path) {
  // The counter is raised before the observer runs, so an observer that resets the counts also
  // clears the call it is being told about.
  ++counter;
  if (observer_) {
    Observer observer = observer_;  // the observer may replace itself
    observer(callback, name, path);
  }
  if (delayNs_ > 0) spinFor(delayNs_);
}

char* HostLayer::readDirectory(kpPath path, const char* dirName, unsigned short** attributes) {
  HostLayer& layer = current();
  layer.enter(Callback::ReadDirectory, layer.counts_.readDirectory, dirName, path);
  // Read after enter(), so an observer that calls wrap() redirects the very call it was told
  // about.
  auto inner = layer.inner_.readDirectory;
  return inner != nullptr ? inner(path, dirName, attributes) : nullptr;
}

kpDirAccessibility HostLayer::dirAccessibility(kpPath path, const char* dirName) {
  HostLayer& layer = current();
  layer.enter(Callback::DirAccessibility, layer.counts_.dirAccessibility, dirName, path);
  auto inner = layer.inner_.dirAccessibility;
  return inner != nullptr ? inner(path, dirName) : kpDirNonexistent;
}

bool HostLayer::isReadable(const char* fileName) {
  HostLayer& layer = current();
  layer.enter(Callback::IsReadable, layer.counts_.isReadable, fileName, kpPath());
  auto inner = layer.inner_.isReadable;
  return inner != nullptr && inner(fileName);
}

bool HostLayer::isDirectory(kpPath path, const char* name) {
  HostLayer& layer = current();
  layer.enter(Callback::IsDirectory, layer.counts_.isDirectory, name, path);
  auto inner = layer.inner_.isDirectory;
  return inner != nullptr && inner(path, name);
}

long HostLayer::modificationTime(kpPath path, const char* name) {
  HostLayer& layer = current();
  layer.enter(Callback::ModificationTime, layer.counts_.modificationTime, name, path);
  auto inner = layer.inner_.modificationTime;
  return inner != nullptr ? inner(path, name) : 0;
}

int HostLayer::changeDirectory(const char* dirName) {
  HostLayer& layer = current();
  layer.enter(Callback::ChangeDirectory, layer.counts_.changeDirectory, dirName, kpPath());
  auto inner = layer.inner_.changeDirectory;
  return inner != nullptr ? inner(dirName) : -1;
}

void spinFor(long ns) {
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still sum correctly: from 1 s 900000000 ns to 2 s
    // 100000000 ns gives 1000000000 - 800000000 = 200000000.
    long elapsed = (now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec);
    if (elapsed >= ns) return;
  }
}

}  // namespace bxtest
