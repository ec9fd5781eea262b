// Formatting the adapter's warnings and handing them to the library's
// current warning function.
#include "warnings.h"

#include <stdio.h>
#include <string.h>

#include "../include/bxkpath/posix_host.h"
#include "posix_limits.h"

namespace bxposix {

namespace {

// The warning function installed now; null when none is (or when even the
// small record that reports it cannot be allocated).
kpMessageFcn installedWarningFcn() {
  kpEnvironmentFcns* fcns = kpGetEnvironmentFcns();
  if (fcns == nullptr) return nullptr;
  kpMessageFcn warning = fcns->warningFcn;
  kpReturnEnvironmentFcns(fcns);  // puts back the very same functions
  return warning;
}

// dirName + "/" + entryName (entryName may be null), cut like the library
// cuts the names it quotes.
void quoteName(char* out, size_t outSize, const char* dirName, const char* entryName) {
  char joined[kMaxQuotedNameLength + 2];
  if (entryName != nullptr) {
    snprintf(joined, sizeof joined, "%s/%s", dirName, entryName);
  } else {
    snprintf(joined, sizeof joined, "%s", dirName);
  }
  if (strlen(joined) > kMaxQuotedNameLength) {
    memcpy(joined + kQuotedNameCutLength, "...", 4);
  }
  snprintf(out, outSize, "%s", joined);
}

void send(const char* text) {
  kpMessageFcn warning = installedWarningFcn();
  if (warning != nullptr) warning(text);
}

}  // namespace

void warnCannotRead(const char* dirName, int error) {
  char name[kMaxQuotedNameLength + 1];
  quoteName(name, sizeof name, dirName, nullptr);
  char text[kWarningBufferSize];
  snprintf(text, sizeof text, "Cannot read directory %s: %s", name, strerror(error));
  send(text);
}

void warnCannotExamine(const char* dirName, const char* entryName, int error) {
  char name[kMaxQuotedNameLength + 1];
  quoteName(name, sizeof name, dirName, entryName);
  char text[kWarningBufferSize];
  snprintf(text, sizeof text, "Cannot examine %s: %s", name, strerror(error));
  send(text);
}

void warnCyclicLink(const char* dirName, const char* entryName) {
  char name[kMaxQuotedNameLength + 1];
  quoteName(name, sizeof name, dirName, entryName);
  char text[kWarningBufferSize];
  snprintf(text, sizeof text, "%s is a link to a directory already being read; skipped", name);
  send(text);
}

void sendWarning(const char* text) { send(text); }

}  // namespace bxposix
