// The JSON-RPC messages the servers write, each on one line in kpath's
// compact JSON style (", " between items, ": " after keys), without a
// final newline: the framing adds what its transport needs.
#ifndef KPATH_PROTOCOL_MESSAGES_OUT_H
#define KPATH_PROTOCOL_MESSAGES_OUT_H

#include <string>

#include "json.h"

namespace kpath {

// idText is the id as JSON text, echoed as the client wrote it ("null"
// when it could not be read).
std::string resultMessage(const std::string& idText, const Json& result);
// An error with its standard message and, in data, what was wrong.
std::string errorMessage(const std::string& idText, int code, const std::string& detail);
// A message that wants no answer.
std::string notificationMessage(const std::string& method, const Json& params);
// A request of the server to the client.
std::string requestMessage(const std::string& idText, const std::string& method,
                           const Json& params);

}  // namespace kpath

#endif
