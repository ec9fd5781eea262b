// The toolbox cache loader over arbitrary files, root directories and
// toggles, followed by lookups through the cache-backed callbacks.
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "bxkpath.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = false;
  static char cacheFile[64];
  if (!installed) {
    fuzzhost::install();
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
  fwrite(data + 2 + rootLength, 1, size - 2 - rootLength, file);
  fclose(file);

  fuzzhost::reset();
  kpEnableToolboxCacheDiagnosticTrace(toggles & 1);
  kpEnableToolboxCacheDiagnosticStatusReport(toggles & 2);
  kpPath path = kpCreatePathWithPreFrozen(0, "fuzz", nullptr, kpCaseSensitive, false);
  kpUseToolboxCache(path, cacheFile, root.c_str(), toggles & 4);
  if (toggles & 8) kpUseToolboxCache(path, cacheFile, root.c_str(), false);  // a second load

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
