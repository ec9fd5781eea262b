// The process's working directory and the automounter prefix.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"

namespace {
// Reads the working directory and strips an automounter prefix from a name in place.
const char kAutoMountPrefix[] = "/tmp_mnt";
}

char* hostGetCwd(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  if (getcwd(buffer, size) == nullptr) buffer[0] = '\0';
  return buffer;
}

char* fixAutoMountPrefix(char* name) {
  if (name == nullptr) return nullptr;
  size_t prefixLength = sizeof kAutoMountPrefix - 1;
  // The slash test keeps "/tmp_mntx/a" whole, while "/tmp_mnt/home" can become "/home".
  if (strncmp(name, kAutoMountPrefix, prefixLength) != 0 || name[prefixLength] != '/') {
    return name;
  }
  struct stat info;
  if (stat(name + prefixLength, &info) != 0) return name;
  // The ranges overlap, hence memmove; + 1 carries the NUL.
  memmove(name, name + prefixLength, strlen(name + prefixLength) + 1);
  return name;
}
