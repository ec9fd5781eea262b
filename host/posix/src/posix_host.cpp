// The whole POSIX host adapter as one translation unit, for programs that
// compile it in beside the static library (the tests and the benchmarks),
// so that the process holds one copy of the library's state.
#include "allocation.cpp"
#include "class_test.cpp"
#include "dir_cycles.cpp"
#include "file_tests.cpp"
#include "install.cpp"
#include "listing.cpp"
#include "live_api.cpp"
#include "live_events.cpp"
#include "live_fs_kind.cpp"
#include "live_watches.cpp"
#include "warnings.cpp"
