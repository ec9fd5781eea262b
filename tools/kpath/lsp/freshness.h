// How the server's answers keep up with the disk: one call before every
// answer. It polls (one time-stamp check per directory, a changed one read
// again); a host that learns of changes from the system as they happen can
// take its place here without the server changing.
#ifndef KPATH_LSP_FRESHNESS_H
#define KPATH_LSP_FRESHNESS_H

#include "bxkpath.h"

namespace kpath {

// Brings the path in line with the disk as it is now.
void syncWithDisk(kpPath path);

}  // namespace kpath

#endif
