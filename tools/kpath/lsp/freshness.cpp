/*
 * Asks for a refresh of all the path's directories, if changed.
 */
#include "lsp/freshness.h"

namespace kpath {

void syncWithDisk(kpPath path) { kpRefreshAllDirectories(path, kpRefreshIfChanged); }

}  // namespace kpath
