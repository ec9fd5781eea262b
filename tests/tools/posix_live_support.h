// Live paths under test: a path answered from change events, compared with
// a path built afresh with the polling callbacks on the same directories.
#ifndef BXKPATH_TESTS_TOOLS_POSIX_LIVE_SUPPORT_H
#define BXKPATH_TESTS_TOOLS_POSIX_LIVE_SUPPORT_H

#include <string>
#include <vector>

#include "bxkpath.h"
#include "tools_support.h"

namespace bxtools {

// Everything a path holds, directory by directory in path order: each
// directory's name, then its files, plain subdirectories and class,
// package and private directories, nested ones with their own contents.
std::vector<std::string> pathSnapshot(kpPath path);

// A path named name on dirs (in order), made after the adapter is installed.
kpPath makePath(const std::string& name, const std::vector<std::string>& dirs);

// The snapshot of a path built now with the polling callbacks on dirs.
std::vector<std::string> freshSnapshot(const std::vector<std::string>& dirs);

// Refreshes live (which reads the events first) and returns "" when it
// holds what a fresh path holds, else both snapshots side by side.
std::string differenceFromFresh(kpPath live, const std::vector<std::string>& dirs);

// Runs this test program again, only the test named filter, inside the
// command prefix given (unshare ...), with BXKPATH_LIVE_INNER set; its exit
// status (0: the inner run passed).
int runInside(const std::string& prefix, const std::string& filter);
bool runningInside();

// Whether a shell command exits 0.
bool commandWorks(const std::string& command);

}  // namespace bxtools

#endif
