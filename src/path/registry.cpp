#include "path/registry.h"

namespace {

// Built when the library is loaded, before any exported call can run.
struct Registry {
  StringHashTable table;
  Registry() { table.init(1); }
  ~Registry() { table.destroy(); }
};

Registry registry;

}  // namespace

StringHashTable& pathRegistry() { return registry.table; }
