// Message lines on a stream, and installing the adapter's callbacks and
// message functions in the library.
#include <stdio.h>

#include <string>

#include "../include/bxkpath/posix_host.h"

namespace bxposix {

namespace {

// Connects the adapter to the library: kpPosixConfigureHost turns its config into options for
// kpPosixInstallHost, which stores the prefix and stream here and then registers the callbacks.
// The built-in message functions read both at each message, so a later install changes their
// output too.
std::string messagePrefix = "bxkpath";
FILE* messageStream = nullptr;

// A null kind drops the middle field: "bxkpath: text" instead of "bxkpath: error: text".
void writeLine(const char* kind, const char* text) {
  FILE* out = messageStream != nullptr ? messageStream : stderr;
  if (kind != nullptr) {
    fprintf(out, "%s: %s: %s\n", messagePrefix.c_str(), kind, text != nullptr ? text : "");
  } else {
    fprintf(out, "%s: %s\n", messagePrefix.c_str(), text != nullptr ? text : "");
  }
  fflush(out);
}

void writeError(const char* text) { writeLine("error", text); }
void writeWarning(const char* text) { writeLine("warning", text); }
void writeInfo(const char* text) { writeLine(nullptr, text); }

}  // namespace

}  // namespace bxposix

bool kpPosixInstallHost(const kpPosixHostOptions* options) {
  kpPosixHostOptions defaults = {nullptr, nullptr, nullptr, nullptr, nullptr, true};
  const kpPosixHostOptions& o = options != nullptr ? *options : defaults;
  bxposix::messagePrefix = o.messagePrefix != nullptr ? o.messagePrefix : "bxkpath";
  // The prefix is copied but the stream is kept as a pointer, so it must stay open while the
  // built-in functions may write to it.
  bxposix::messageStream = o.messageStream;
  kpSetMessageFcns(o.errorFcn != nullptr ? o.errorFcn : bxposix::writeError,
                   o.warningFcn != nullptr ? o.warningFcn : bxposix::writeWarning,
                   o.infoFcn != nullptr ? o.infoFcn : bxposix::writeInfo);
  // When false, a class test set earlier stays in place; nothing is cleared.
  if (o.installClassTest) kpSetIsClassFcn(kpPosixIsClassFile);
  return kpSetDefaultIOFcnsNew(kpPosixReadDirectory, kpPosixDirAccessibility, kpPosixIsReadable,
                               kpPosixIsDirectory, kpPosixModificationTime, kpPosixChangeDirectory);
}

bool kpPosixConfigureHost(const kpPosixHostConfig* config) {
  kpPosixHostConfig usual = {nullptr, nullptr, nullptr, nullptr, nullptr, false};
  const kpPosixHostConfig& c = config != nullptr ? *config : usual;
  // The flag is inverted, so a zero-filled config still installs the class test.
  kpPosixHostOptions options = {c.messagePrefix, c.messageStream, c.errorFcn,
                                c.warningFcn,    c.infoFcn,       !c.withoutClassTest};
  return kpPosixInstallHost(&options);
}
