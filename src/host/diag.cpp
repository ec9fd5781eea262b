// The diagnostic printer: stderr unless a test redirects it.
#include <stdarg.h>
#include <stdio.h>

#include "host/host.h"

namespace {
DiagSink diagSink = nullptr;
}

void setDiagSink(DiagSink sink) { diagSink = sink; }

void diagPrintf(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (diagSink != nullptr) {
    diagSink(text);
  } else {
    fputs(text, stderr);
  }
}
