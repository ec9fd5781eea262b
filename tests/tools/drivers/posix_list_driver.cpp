// Lists one directory, or answers one callback, through the POSIX host
// adapter, for the adapter tests that run it as another user or under
// strace with injected errors.
//
//   posix_list_driver DIR
//   posix_list_driver --access DIR     (prints the kpDirAccessibility value)
//   posix_list_driver --readable FILE  (prints 1 or 0)
//   posix_list_driver --refresh DIR NAME
//       puts DIR on a path and prints the file a visible search finds for
//       NAME ("none" when none), then refreshes what changed and prints it
//       again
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

// The first file a visible search from the current directory finds.
void printFirstVisible(kpPath path, const char* name) {
  static const char* extensions[] = {"k", "p", nullptr};
  char cwd[KP_FULL_NAME_BUFFER_SIZE];
  char found[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  kpSearch* search = nullptr;
  if (kpGetCWDName(path, cwd, sizeof cwd) != nullptr) {
    search = kpCreateDirnameVisibleSearch(path, cwd, name, extensions, kpCheckReadable);
  }
  bool any = search != nullptr && kpFindNextFile(search, &where, found) != 0;
  printf("%s\n", any ? found : "none");
  if (search != nullptr) kpDestroySearch(&search);
}

int refresh(const char* dir, const char* name) {
  kpPath path = kpCreatePathWithPreFrozen(0, "driver", nullptr, kpCasePathSetting, false);
  if (kpGetDirType(kpAddDir(path, dir, kpAddAtEnd)) != kpDirPath) return 3;
  printFirstVisible(path, name);
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  printFirstVisible(path, name);
  kpTerminate();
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
  if (argc == 4 && strcmp(argv[1], "--refresh") == 0) return refresh(argv[2], argv[3]);
  fprintf(stderr, "usage: posix_list_driver [--access|--readable] NAME | --refresh DIR NAME\n");
  return 2;
}
