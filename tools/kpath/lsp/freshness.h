// How the server's answers keep up with the disk: one call before every
// answer. A refresh: on a live path (the default on Linux) it reads the
// kernel's change events first and checks no unchanged directory; with
// --poll it checks every directory's time stamp; a changed one is read
// again.
#ifndef KPATH_LSP_FRESHNESS_H
#define KPATH_LSP_FRESHNESS_H

#include "bxkpath.h"

namespace kpath {

// Brings the path in line with the disk as it is now.
void syncWithDisk(kpPath path);

}  // namespace kpath

#endif
