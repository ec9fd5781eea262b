// A layer in front of any table of host callbacks (the in-memory host or
// the POSIX adapter): it counts every call, tells an observer about it and
// can spin a fixed time in each, then hands the call on.
//
// Like the host, the layer is one per process (the library holds plain
// function pointers). Typical use:
//
//   bxtest::HostLayer& layer = bxtest::HostLayer::current();
//   layer.wrap(bxtest::MemHost::fns());
//   layer.setDelayNs(100000);
//   bxtest::installDefaults(layer.fns());
#ifndef BXKPATH_TESTING_MEMHOST_HOST_LAYER_H
#define BXKPATH_TESTING_MEMHOST_HOST_LAYER_H

#include <cstdint>
#include <functional>

#include "bxkpath.h"
#include "memhost/io_fns.h"

namespace bxtest {

// Calls seen by the layer, one counter per callback.
struct CallCounts {
  uint64_t readDirectory = 0;
  uint64_t dirAccessibility = 0;
  uint64_t isReadable = 0;
  uint64_t isDirectory = 0;
  uint64_t modificationTime = 0;
  uint64_t changeDirectory = 0;
};

class HostLayer {
 public:
  // Runs on entry to every call, after it was counted and before the delay
  // and the inner callback; it may call back into the library or edit the
  // host. The path is null for isReadable and changeDirectory.
  using Observer = std::function<void(Callback callback, const char* name, const kpPath& path)>;

  static HostLayer& current();

  // The callbacks the layer hands calls to. A null entry answers as a
  // missing file system would (null listing, nonexistent, false, 0, -1).
  void wrap(const IoFns& inner);
  const IoFns& inner() const { return inner_; }
  void setObserver(Observer observer);
  // Nanoseconds of busy waiting in every call (0: none).
  void setDelayNs(long ns);
  CallCounts& counts() { return counts_; }
  void resetCounts() { counts_ = CallCounts(); }

  // The layer's own table. Its changeDirectory is null when the inner one
  // is, so that installing it keeps the library's built-in one.
  IoFns fns() const;

  static char* readDirectory(kpPath path, const char* dirName, unsigned short** attributes);
  static kpDirAccessibility dirAccessibility(kpPath path, const char* dirName);
  static bool isReadable(const char* fileName);
  static bool isDirectory(kpPath path, const char* name);
  static long modificationTime(kpPath path, const char* name);
  static int changeDirectory(const char* dirName);

 private:
  HostLayer() = default;
  void enter(Callback callback, uint64_t& counter, const char* name, const kpPath& path);

  IoFns inner_;
  Observer observer_;
  long delayNs_ = 0;
  CallCounts counts_;
};

// Busy-waits the given number of nanoseconds (a sleep would hand the CPU
// away and make short delays far longer than asked).
void spinFor(long ns);

}  // namespace bxtest

#endif
