// S3: heap bytes per file entry of a path of 100,000 entries, as the
// allocator spends them: mallinfo2's bytes in use (chunk headers and
// alignment included, mmapped blocks too) before and after building the
// path. The thread cache must be off (GLIBC_TUNABLES=
// glibc.malloc.tcache_count=0, which bxkpath_bench_scale sets for itself),
// or freed chunks parked there would read as in use.
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include "bxkpath.h"
#include "scale_mem_host.h"
#include "scale_scenarios.h"

namespace scale {

namespace {

double heapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

struct Bytes {
  double perEntry = 0, leftAfterRemoval = 0;
  int dirs = 0;
};

Bytes measure(const std::vector<std::string>& dirs, double entries) {
  Bytes b;
  double before = heapInUse();
  kpPath path = makePath("s3", dirs);
  double after = heapInUse();
  b.dirs = kpGetNumPathDirs(path);
  kpRemovePath(path);
  path = kpPath();
  b.perEntry = (after - before) / entries;
  b.leftAfterRemoval = heapInUse() - before;
  return b;
}

}  // namespace

void bytesPerEntry(Result& r) {
  const int dirs = settings().smoke ? 100 : 1000;
  const int files = 100;
  const char* tunables = getenv("GLIBC_TUNABLES");
  r.notes["GLIBC_TUNABLES"] = tunables != nullptr ? tunables : "";
  if (tunables == nullptr || strstr(tunables, "glibc.malloc.tcache_count=0") == nullptr) {
    r.error = "the thread cache is on: run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0";
    return;
  }
  memInstall();
  memAddTree("/distinct", dirs, files, false);
  std::vector<std::string> shared = dirNames("/shared", dirs);
  std::vector<std::string> same;
  for (int j = 0; j < files; ++j) same.push_back("g" + std::to_string(j) + ".k");
  for (const std::string& dir : shared) memAddDir(dir, same);
  // A first small path settles whatever the library sets up once per
  // process.
  memAddTree("/warm", 2, 2, false);
  kpRemovePath(makePath("warm", dirNames("/warm", 2)));

  double entries = static_cast<double>(dirs) * files;
  Bytes distinct = measure(dirNames("/distinct", dirs), entries);
  Bytes common = measure(shared, entries);
  r.figures["entries"] = entries;
  r.figures["distinct_bytes_per_entry"] = distinct.perEntry;
  r.figures["shared_bytes_per_entry"] = common.perEntry;
  r.figures["distinct_bytes_left_after_removal"] = distinct.leftAfterRemoval;
  r.figures["shared_bytes_left_after_removal"] = common.leftAfterRemoval;
  if (distinct.dirs != dirs + 1 || common.dirs != dirs + 1) {
    r.error = "the path did not get every directory";
  }
  memRemoveAll();
}

}  // namespace scale
