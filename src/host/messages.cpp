#include "host/messages.h"

#include <stdio.h>
#include <string.h>

#include "host/host.h"
#include "host/limits.h"

namespace {

// The installed functions: either the plain form or the form with the
// host's pointer; the other form is all null.
kpEnvironmentFcns plainFcns = {nullptr, nullptr, nullptr};
kpMessageFcnsWithData dataFcns = {nullptr, nullptr, nullptr, nullptr};

// What kpGetEnvironmentFcns() hands out: the public record first, then the
// form with the host's pointer that was installed when it was saved.
struct SavedMessageFcns {
  kpEnvironmentFcns plain;
  kpMessageFcnsWithData withData;
};

enum MessageKind { ErrorKind, WarningKind, InfoKind };

void sendText(MessageKind kind, const char* text) {
  kpMessageFcn plain = kind == ErrorKind     ? plainFcns.errorFcn
                       : kind == WarningKind ? plainFcns.warningFcn
                                             : plainFcns.infoFcn;
  if (plain != nullptr) {
    plain(text);
    return;
  }
  kpMessageDataFcn withData = kind == ErrorKind     ? dataFcns.errorFcn
                              : kind == WarningKind ? dataFcns.warningFcn
                                                    : dataFcns.infoFcn;
  if (withData != nullptr) withData(text, dataFcns.userData);
}

// The plain functions a saved record holds while the form with the host's
// pointer is installed: each passes its text on to what is installed when
// it is called.
void passError(const char* text) { sendText(ErrorKind, text); }
void passWarning(const char* text) { sendText(WarningKind, text); }
void passInfo(const char* text) { sendText(InfoKind, text); }

bool hasDataFcns(const kpMessageFcnsWithData& fcns) {
  return fcns.errorFcn != nullptr || fcns.warningFcn != nullptr || fcns.infoFcn != nullptr;
}

// The record's member for one kind while `withData` is installed: the
// passing function when that kind has a function, null otherwise.
kpMessageFcn passerFor(kpMessageDataFcn fcn, kpMessageFcn passer) {
  return fcn != nullptr ? passer : nullptr;
}

void deliver(MessageKind kind, const char* format, const char* argument) {
  if (argument == nullptr) {
    sendText(kind, format);
    return;
  }
  char text[kMessageBufferSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(text, sizeof text, format, argument);
#pragma GCC diagnostic pop
  sendText(kind, text);
}

bool kindInstalled(MessageKind kind) {
  switch (kind) {
    case ErrorKind:
      return plainFcns.errorFcn != nullptr || dataFcns.errorFcn != nullptr;
    case WarningKind:
      return plainFcns.warningFcn != nullptr || dataFcns.warningFcn != nullptr;
    case InfoKind:
      return plainFcns.infoFcn != nullptr || dataFcns.infoFcn != nullptr;
  }
  return false;
}

}  // namespace

void sendError(const char* format, const char* argument) {
  if (kindInstalled(ErrorKind)) deliver(ErrorKind, format, argument);
}

void sendWarning(const char* format, const char* argument) {
  if (!kindInstalled(WarningKind)) return;
  if (argument != nullptr && strlen(argument) > kMaxWarningArgLength) {
    char shortened[kWarningCutLength + 4];
    memcpy(shortened, argument, kWarningCutLength);
    memcpy(shortened + kWarningCutLength, "...", 4);
    deliver(WarningKind, format, shortened);
    return;
  }
  deliver(WarningKind, format, argument);
}

void sendInfo(const char* format, const char* argument) {
  if (kindInstalled(InfoKind)) deliver(InfoKind, format, argument);
}

void kpSetMessageFcns(kpMessageFcn errorFcn, kpMessageFcn warningFcn, kpMessageFcn infoFcn) {
  plainFcns = kpEnvironmentFcns{errorFcn, warningFcn, infoFcn};
  dataFcns = kpMessageFcnsWithData{nullptr, nullptr, nullptr, nullptr};
}

void kpSetMessageFcnsWithData(kpMessageDataFcn errorFcn, kpMessageDataFcn warningFcn,
                              kpMessageDataFcn infoFcn, void* userData) {
  plainFcns = kpEnvironmentFcns{nullptr, nullptr, nullptr};
  dataFcns = kpMessageFcnsWithData{errorFcn, warningFcn, infoFcn, userData};
}

void kpGetMessageFcnsWithData(kpEnvironmentFcns* plain, kpMessageFcnsWithData* withData) {
  if (plain != nullptr) *plain = plainFcns;
  if (withData != nullptr) *withData = dataFcns;
}

kpEnvironmentFcns* kpGetEnvironmentFcns() {
  SavedMessageFcns* saved = static_cast<SavedMessageFcns*>(hostCalloc(1, sizeof(SavedMessageFcns)));
  if (saved == nullptr) return nullptr;
  saved->withData = dataFcns;
  if (hasDataFcns(dataFcns)) {
    saved->plain = kpEnvironmentFcns{passerFor(dataFcns.errorFcn, passError),
                                     passerFor(dataFcns.warningFcn, passWarning),
                                     passerFor(dataFcns.infoFcn, passInfo)};
  } else {
    saved->plain = plainFcns;
  }
  return &saved->plain;
}

void kpReturnEnvironmentFcns(kpEnvironmentFcns* fcns) {
  if (fcns == nullptr) return;
  // Every record comes from kpGetEnvironmentFcns(): the public record is the
  // first member of the saved one.
  SavedMessageFcns* saved = reinterpret_cast<SavedMessageFcns*>(fcns);
  const kpMessageFcnsWithData& withData = saved->withData;
  bool untouched = fcns->errorFcn == passerFor(withData.errorFcn, passError) &&
                   fcns->warningFcn == passerFor(withData.warningFcn, passWarning) &&
                   fcns->infoFcn == passerFor(withData.infoFcn, passInfo);
  if (hasDataFcns(withData) && untouched) {
    plainFcns = kpEnvironmentFcns{nullptr, nullptr, nullptr};
    dataFcns = withData;
  } else {
    plainFcns = *fcns;
    dataFcns = kpMessageFcnsWithData{nullptr, nullptr, nullptr, nullptr};
  }
  hostFree(saved);
}
