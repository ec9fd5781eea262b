// The toolbox cache loader over arbitrary files, root directories and
// toggles, followed by lookups through the cache-backed callbacks. Under
// the address sanitizer the heap is also counted while a file loads: its
// peak may not pass four times the file's size plus a constant.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "bxkpath.h"
#include "fuzz_host.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BXKPATH_COUNT_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

// What loading may take beyond four bytes per byte of the file: the
// reader's stream buffer, the first blocks of the tree's arrays and its
// name store, and the path's own bookkeeping.
constexpr int64_t kLoadHeapConstant = 512 * 1024;

#ifdef BXKPATH_COUNT_HEAP
int64_t heapInUse = 0;
int64_t heapPeak = 0;

void countMalloc(const volatile void*, size_t size) {
  heapInUse += static_cast<int64_t>(size);
  if (heapInUse > heapPeak) heapPeak = heapInUse;
}
void countFree(const volatile void* block) {
  heapInUse -= static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}
#endif

// Loads the file and checks the heap's peak during the load.
void loadCounted(kpPath path, const char* file, const char* root, bool reportTime,
                 size_t fileSize) {
#ifdef BXKPATH_COUNT_HEAP
  int64_t before = heapInUse;
  heapPeak = heapInUse;
#endif
  kpUseToolboxCache(path, file, root, reportTime);
#ifdef BXKPATH_COUNT_HEAP
  int64_t grown = heapPeak - before;
  if (grown > 4 * static_cast<int64_t>(fileSize) + kLoadHeapConstant) {
    fprintf(stderr, "loading a cache file of %zu bytes took %lld bytes of heap\n", fileSize,
            static_cast<long long>(grown));
    abort();
  }
#else
  (void)fileSize;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = false;
  static char cacheFile[64];
  if (!installed) {
    fuzzhost::install();
#ifdef BXKPATH_COUNT_HEAP
    __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
#endif
    snprintf(cacheFile, sizeof cacheFile, "/tmp/bxkpath-fuzz-cache-%d.xml",
             static_cast<int>(getpid()));
    installed = true;
  }
  if (size < 2) return 0;
  uint8_t toggles = data[0];
  size_t rootLength = data[1] % 32;
  if (size < 2 + rootLength) return 0;
  std::string root = "/" + std::string(reinterpret_cast<const char*>(data + 2), rootLength);
  root = root.substr(0, root.find('\0'));
  if (toggles & 0x40) root.append(1100, 'r');  // a prefix that cannot fit
  FILE* file = fopen(cacheFile, "wb");
  if (file == nullptr) return 0;
  size_t fileSize = size - 2 - rootLength;
  fwrite(data + 2 + rootLength, 1, fileSize, file);
  fclose(file);

  fuzzhost::reset();
  kpEnableToolboxCacheDiagnosticTrace(toggles & 1);
  kpEnableToolboxCacheDiagnosticStatusReport(toggles & 2);
  kpPath path = kpCreatePathWithPreFrozen(0, "fuzz", nullptr, kpCaseSensitive, false);
  loadCounted(path, cacheFile, root.c_str(), toggles & 4, fileSize);
  if (toggles & 8) loadCounted(path, cacheFile, root.c_str(), false, fileSize);  // a second load

  // Add every directory the cache may hold under the prefix and look up a
  // few names through the cached callbacks.
  std::string prefix = root + "/toolbox";
  kpAddDir(path, prefix.c_str(), kpAddAtEnd);
  kpAddDirsString(path, (prefix + "/a:" + prefix + "/b:" + prefix + "/sig").c_str(), kpAddAtEnd);
  const char* extensions[] = {"k", "p", nullptr};
  char name[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  kpFindFirstFileInAll(path, "a", extensions, kpCheckReadable, &dir, name);
  kpFindFirstFileInAll(path, "f", nullptr, kpNoReadCheck, &dir, name);
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  kpRevertFromToolboxCache(path);
  kpRemovePath(path);
  return 0;
}
