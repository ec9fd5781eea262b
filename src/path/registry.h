// The process-wide registry of paths by name (exact, not lower-cased). It
// holds no reference: a registered path lives only as long as handles do.
#ifndef BXKPATH_PATH_REGISTRY_H
#define BXKPATH_PATH_REGISTRY_H

#include "host/string_hash_table.h"

StringHashTable& pathRegistry();

#endif
