// The host's three message functions and the senders every module uses.
#ifndef BXKPATH_HOST_MESSAGES_H
#define BXKPATH_HOST_MESSAGES_H

#include "bxkpath.h"

// Each takes a printf format with one %s and its argument. A null argument
// passes the format text itself, unformatted. A null message function drops
// the message. Texts are cut to the message buffer, never overrun it.
void sendError(const char* format, const char* argument);
void sendWarning(const char* format, const char* argument);
void sendInfo(const char* format, const char* argument);

#endif
