// Lists one directory through the POSIX host adapter, for the adapter tests
// that run it as another user or under strace with injected errors.
//
//   posix_list_driver DIR
//
// stdout: one line "<attribute in hex> <name>" per entry; stderr: the
// adapter's warnings as "warning: <text>". Exit status 0 for a listing, 3
// when the adapter returned null (a failed listing), 2 for a usage error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bxkpath/posix_host.h"

namespace {
void printWarning(const char* text) { fprintf(stderr, "warning: %s\n", text); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: posix_list_driver DIR\n");
    return 2;
  }
  kpPosixHostOptions options = {"driver", nullptr, nullptr, printWarning, nullptr, false};
  kpPosixInstallHost(&options);
  unsigned short* attributes = nullptr;
  char* names = kpPosixReadDirectory(kpPath(), argv[1], &attributes);
  if (names == nullptr) return 3;
  size_t i = 0;
  for (const char* p = names; *p != '\0'; p += strlen(p) + 1, ++i) {
    printf("%x %s\n", attributes != nullptr ? attributes[i] : 0u, p);
  }
  free(names);
  free(attributes);
  return 0;
}
