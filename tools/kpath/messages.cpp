#include "messages.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "bxkpath/posix_host.h"

namespace kpath {

namespace {

FILE* savedStderr = nullptr;
int readFailures = 0;

// The POSIX host's warnings for a listing that failed and for an entry it
// could not examine (their texts are part of its interface).
bool isReadFailure(const char* text) {
  return strncmp(text, "Cannot read directory ", 22) == 0 ||
         strncmp(text, "Cannot examine ", 15) == 0;
}

void onError(const char* text) { message("error", text != nullptr ? text : ""); }
void onWarning(const char* text) {
  if (text != nullptr && isReadFailure(text)) ++readFailures;
  message("warning", text != nullptr ? text : "");
}
void onInfo(const char* text) { message(nullptr, text != nullptr ? text : ""); }

}  // namespace

int readFailureCount() { return readFailures; }

FILE* messageStream() { return savedStderr != nullptr ? savedStderr : stderr; }

void message(const char* kind, const std::string& text) {
  // What was printed so far comes first where both streams go to one place.
  fflush(stdout);
  FILE* out = messageStream();
  if (kind != nullptr) {
    fprintf(out, "kpath: %s: %s\n", kind, text.c_str());
  } else {
    fprintf(out, "kpath: %s\n", text.c_str());
  }
  fflush(out);
}

void installHost() {
  if (savedStderr == nullptr) {
    // Above the standard descriptors: with stdout closed, a plain dup
    // would take descriptor 1 and the output would land on stderr.
    int fd = fcntl(fileno(stderr), F_DUPFD_CLOEXEC, 3);
    if (fd >= 0) savedStderr = fdopen(fd, "w");
    if (savedStderr != nullptr) setvbuf(savedStderr, nullptr, _IONBF, 0);
  }
  kpPosixHostOptions options = {"kpath", messageStream(), onError, onWarning, onInfo, true};
  kpPosixInstallHost(&options);
}

}  // namespace kpath
