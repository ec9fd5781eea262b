// Writes the on-disk trees of the benchmarks under $BXKPATH_BENCH_TREE, at
// the sizes the other BXKPATH_BENCH_* variables give (see support.h).
#include <stdio.h>

#include "support.h"

int main() {
  const bxbench::Config& cfg = bxbench::config();
  double start = bxbench::nowSeconds();
  if (!bxbench::makeDiskTrees(cfg)) return 1;
  long files = 2L * cfg.diskDirs * cfg.files + static_cast<long>(cfg.cacheDirs) * cfg.cacheFiles;
  printf("trees under %s: %d + %d + %d directories, %ld files, %.1f s\n", cfg.tree.c_str(),
         cfg.diskDirs, cfg.diskDirs, cfg.cacheDirs, files, bxbench::nowSeconds() - start);
  return 0;
}
