// On-disk pieces of the scale benchmarks: writing trees, the library's
// POSIX host adapter behind a counting layer, and timing child processes.
#ifndef BXKPATH_BENCH_SCALE_DISK_H
#define BXKPATH_BENCH_SCALE_DISK_H

#include <string>
#include <vector>

namespace scale {

// mkdir -p; false with a message on stderr on failure.
bool makeDirs(const std::string& name);
// Creates an empty file (or one holding text).
bool writeFile(const std::string& name, const std::string& text = std::string());
// Sets the time stamps of every name an hour into the past, so that a
// refresh finds the directories unchanged (a stamp within the last two
// seconds always reads as changed).
bool ageStamps(const std::vector<std::string>& names);

// The tree of count directories of files each, as treeFiles names them,
// under root; written once (a marker file records the sizes it was written
// with). The empty working directory of the benchmarks is settings().tree/cwd.
bool ensureFileTree(const std::string& root, int count, int files, const char* evenExt = "k",
                    const char* oddExt = "p");
std::string cwdDir();

// Installs the library's POSIX adapter as the process's default callbacks,
// its listings behind the shared counting layer (testing/memhost), and
// quiet message functions.
void posixInstall();
long posixListings();

// A child process run to its end: wall-clock seconds, peak resident set
// (KiB), exit status and what it wrote to its standard output.
struct Child {
  double seconds = 0;
  long maxRssKiB = 0;
  int status = -1;
  std::string out;
};
Child runChild(const std::vector<std::string>& argv);

}  // namespace scale

#endif
