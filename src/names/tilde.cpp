// Tilde expansion: "~" and "~/..." take HOME, "~user/..." the user's home
// directory from the user database. The rest of the name is appended as it
// is; no separator is added or removed at the join.
#include "names/tilde.h"

#include <pwd.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "bxkpath.h"
#include "host/limits.h"

namespace {

// Writes home followed by rest into out when both fit in outSize bytes.
// The rest is moved first, so out may overlap the name that rest points into.
TildeExpansion writeExpansion(char* out, size_t outSize, const char* home, const char* rest) {
  size_t homeLength = strlen(home);
  size_t restLength = strlen(rest);
  if (homeLength >= outSize || restLength >= outSize - homeLength) {
    return TildeExpansion::kTooLong;
  }
  memmove(out + homeLength, rest, restLength + 1);
  memmove(out, home, homeLength);
  return TildeExpansion::kExpanded;
}

}  // namespace

TildeExpansion expandTilde(char* out, size_t outSize, const char* name) {
  if (name == nullptr || name[0] != '~') return TildeExpansion::kUnchanged;

  if (name[1] == '/' || name[1] == '\0') {
    const char* home = getenv("HOME");
    if (home == nullptr) return TildeExpansion::kUnchanged;
    return writeExpansion(out, outSize, home, name + 1);
  }

  const char* userStart = name + 1;
  size_t userLength = strcspn(userStart, "/");
  if (userLength > kMaxTildeUserName) return TildeExpansion::kUnchanged;
  char user[kMaxTildeUserName + 1];
  memcpy(user, userStart, userLength);
  user[userLength] = '\0';

  struct passwd entry;
  struct passwd* found = nullptr;
  char scratch[kUserDbScratchSize];
  if (getpwnam_r(user, &entry, scratch, sizeof scratch, &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return TildeExpansion::kUnchanged;
  }
  return writeExpansion(out, outSize, found->pw_dir, userStart + userLength);
}

// The caller guarantees that out holds the expansion.
const char* kpTildeExpansion(char* out, const char* name) {
  return expandTilde(out, SIZE_MAX, name) == TildeExpansion::kExpanded ? out : name;
}
