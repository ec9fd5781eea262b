// The full name of an existing file: relative names are completed against
// the process's current directory and normalised lexically.
#include <string.h>

#include <boost/filesystem.hpp>
#include <string>

#include "bxkpath.h"
#include "host/host.h"

namespace {

// Lexical normalisation leaves "/." for a trailing "..", "." or '/' element
// ("/w/sub/.." gives "/w/."); the full name carries neither that nor a
// trailing '/', except for the root itself.
void dropTrailingDot(std::string& name) {
  size_t length = name.size();
  if (length >= 2 && name[length - 2] == '/' && name[length - 1] == '.') {
    name.resize(length == 2 ? 1 : length - 2);
  }
  if (name.size() > 1 && name.back() == '/') name.pop_back();
}

}  // namespace

// Absolute names (leading '/' or '~') are copied as they are, when they fit
// in len bytes with their NUL; a name that does not fit gives null and
// leaves out unwritten, as on the relative branch.
char* kpFullPath(char* out, const char* name, size_t len) {
  if (out == nullptr || name == nullptr) return nullptr;
  if (kpIsAbsolutePath(name)) {
    size_t length = strlen(name);
    if (length >= len) return nullptr;
    memmove(out, name, length + 1);
    return out;
  }

  char* result = nullptr;
  try {
    namespace fs = boost::filesystem;
    fs::path relative(name);
    fs::path completed = relative.empty() ? relative : fs::current_path() / relative;
    std::string full = completed.lexically_normal().string();
    dropTrailingDot(full);
    // exists() throws for failures other than a missing entry (permission
    // denied and the like); those count as failures below.
    if (!full.empty() && fs::exists(fs::path(full)) && full.size() < len) {
      memcpy(out, full.c_str(), full.size() + 1);
      result = out;
    }
  } catch (...) {
    result = nullptr;
  }
  return fixAutoMountPrefix(result);
}
