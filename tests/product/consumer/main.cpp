// Prints the library's version and a few answers of its plain routines.
#include <bxkpath.h>
#include <stdio.h>

int main() {
  printf("version %s\n", libbxkpath_version);
  printf("built %s\n", libbxkpath_build_date);
  printf("absolute /usr/lib %d\n", kpIsAbsolutePath("/usr/lib") ? 1 : 0);
  printf("absolute lib %d\n", kpIsAbsolutePath("lib") ? 1 : 0);
  return 0;
}
