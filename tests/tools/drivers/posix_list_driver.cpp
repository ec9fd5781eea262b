// Lists one directory, or answers one callback, through the POSIX host
// adapter, for the adapter tests that run it as another user or under
// strace with injected errors.
//
//   posix_list_driver DIR
//   posix_list_driver --access DIR     (prints the kpDirAccessibility value)
//   posix_list_driver --readable FILE  (prints 1 or 0)
//
// Listing: stdout one line "<attribute in hex> <name>" per entry; stderr
// the adapter's warnings as "warning: <text>". Exit status 0 for an answer,
// 3 when the adapter returned null (a failed listing), 2 for a usage error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bxkpath/posix_host.h"

namespace {

void printWarning(const char* text) { fprintf(stderr, "warning: %s\n", text); }

int list(const char* dir) {
  unsigned short* attributes = nullptr;
  char* names = kpPosixReadDirectory(kpPath(), dir, &attributes);
  if (names == nullptr) return 3;
  size_t i = 0;
  for (const char* p = names; *p != '\0'; p += strlen(p) + 1, ++i) {
    printf("%x %s\n", attributes != nullptr ? attributes[i] : 0u, p);
  }
  free(names);
  free(attributes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kpPosixHostOptions options = {"driver", nullptr, nullptr, printWarning, nullptr, false};
  kpPosixInstallHost(&options);
  if (argc == 2) return list(argv[1]);
  if (argc == 3 && strcmp(argv[1], "--access") == 0) {
    printf("%d\n", static_cast<int>(kpPosixDirAccessibility(kpPath(), argv[2])));
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "--readable") == 0) {
    printf("%d\n", kpPosixIsReadable(argv[2]) ? 1 : 0);
    return 0;
  }
  fprintf(stderr, "usage: posix_list_driver [--access|--readable] NAME\n");
  return 2;
}
