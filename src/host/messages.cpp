#include "host/messages.h"

#include <stdio.h>
#include <string.h>

#include "host/host.h"
#include "host/limits.h"

namespace {

kpEnvironmentFcns messageFcns = {nullptr, nullptr, nullptr};

void deliver(kpMessageFcn fcn, const char* format, const char* argument) {
  if (fcn == nullptr) return;
  if (argument == nullptr) {
    fcn(format);
    return;
  }
  char text[kMessageBufferSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(text, sizeof text, format, argument);
#pragma GCC diagnostic pop
  fcn(text);
}

}  // namespace

void sendError(const char* format, const char* argument) {
  deliver(messageFcns.errorFcn, format, argument);
}

void sendWarning(const char* format, const char* argument) {
  if (argument != nullptr && strlen(argument) > kMaxWarningArgLength) {
    char shortened[kWarningCutLength + 4];
    memcpy(shortened, argument, kWarningCutLength);
    memcpy(shortened + kWarningCutLength, "...", 4);
    deliver(messageFcns.warningFcn, format, shortened);
    return;
  }
  deliver(messageFcns.warningFcn, format, argument);
}

void sendInfo(const char* format, const char* argument) {
  deliver(messageFcns.infoFcn, format, argument);
}

void kpSetMessageFcns(kpMessageFcn errorFcn, kpMessageFcn warningFcn, kpMessageFcn infoFcn) {
  messageFcns.errorFcn = errorFcn;
  messageFcns.warningFcn = warningFcn;
  messageFcns.infoFcn = infoFcn;
}

kpEnvironmentFcns* kpGetEnvironmentFcns() {
  kpEnvironmentFcns* saved =
      static_cast<kpEnvironmentFcns*>(hostCalloc(1, sizeof(kpEnvironmentFcns)));
  if (saved != nullptr) *saved = messageFcns;
  return saved;
}

void kpReturnEnvironmentFcns(kpEnvironmentFcns* fcns) {
  if (fcns == nullptr) return;
  messageFcns = *fcns;
  hostFree(fcns);
}
