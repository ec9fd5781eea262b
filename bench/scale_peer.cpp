// The library's side of the comparison with Python's import system, on the
// .py twin of the on-disk tree. bench/peer_import.py starts this as a child,
// reads "ready DIRS ROOT" and then sends one command per line, alternating
// with its own timings:
//   warm N    N lookups on the built path (no freshness check)
//   fresh N   N times: refresh the whole path, then look up (what find_spec
//             does with warm caches: it checks every directory's stamp)
//   cold N    N times: build the path, look up once (what the first
//             find_spec does: it lists every directory), remove it untimed
// Each is answered with the nanoseconds per operation, or "error TEXT".
#include <stdio.h>
#include <string.h>

#include "bxkpath.h"
#include "scale_disk.h"
#include "scale_scenarios.h"

namespace scale {

namespace {

const char* kExtensions[] = {"py", nullptr};

bool lookUp(kpPath path, const std::string& want) {
  kpDir found;
  char full[KP_FULL_NAME_BUFFER_SIZE] = {0};
  int index = kpFindFirstFileVisibleToDir(firstPathDir(path), "target", kExtensions,
                                          kpCheckReadable, &found, full);
  return index != 0 && want == full;
}

}  // namespace

int peerServer() {
  const int dirs = settings().smoke ? 20 : 1000;
  const int files = settings().smoke ? 10 : 100;
  std::string root = settings().tree + "/py";
  if (!ensureFileTree(root, dirs, files, "py", "py")) {
    printf("error cannot write the tree\n");
    return 1;
  }
  posixInstall();
  std::vector<std::string> names = dirNames(root, dirs);
  std::string want = names.back() + "/target.py";
  kpPath path = makePath("peer", names);
  printf("ready %d %s\n", dirs, root.c_str());
  fflush(stdout);
  char line[256];
  while (fgets(line, sizeof line, stdin) != nullptr) {
    char command[32] = {0};
    long n = 0;
    if (sscanf(line, "%31s %ld", command, &n) != 2 || n <= 0) {
      printf("error bad command\n");
      fflush(stdout);
      continue;
    }
    double seconds = 0;
    bool ok = true;
    if (strcmp(command, "warm") == 0) {
      seconds = timed([&] {
        for (long i = 0; i < n; ++i) ok = lookUp(path, want) && ok;
      });
    } else if (strcmp(command, "fresh") == 0) {
      seconds = timed([&] {
        for (long i = 0; i < n; ++i) {
          kpRefreshAllDirectories(path, kpRefreshIfChanged);
          ok = lookUp(path, want) && ok;
        }
      });
    } else if (strcmp(command, "cold") == 0) {
      for (long i = 0; i < n; ++i) {
        kpPath fresh;
        seconds += timed([&] {
          fresh = makePath("peer-cold", names);
          ok = lookUp(fresh, want) && ok;
        });
        kpRemovePath(fresh);
      }
    } else {
      ok = false;
    }
    if (ok) {
      printf("%.3f\n", seconds * 1e9 / static_cast<double>(n));
    } else {
      printf("error %s did not find %s\n", command, want.c_str());
    }
    fflush(stdout);
  }
  kpRemovePath(path);
  return 0;
}

}  // namespace scale
