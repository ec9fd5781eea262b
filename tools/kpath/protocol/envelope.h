// What a JSON-RPC message is, read from its JSON value: a request, a
// notification or (for a server that sends requests of its own) a response,
// with its id echoed as written, its method and its params.
#ifndef KPATH_PROTOCOL_ENVELOPE_H
#define KPATH_PROTOCOL_ENVELOPE_H

#include <string>

#include "protocol/json_read.h"

namespace kpath {

struct Envelope {
  enum class Kind { Request, Notification, Response };
  Kind kind = Kind::Request;
  std::string idText = "null";  // the id as JSON text
  std::string method;
  // The params (an empty object when left out); for a response, its result
  // or error member.
  const JsonValue* params = nullptr;
  bool responseIsError = false;
  // Set when the params are present but not an object; paramsNull when
  // they are null (which some clients send for "no params").
  bool paramsNotObject = false;
  bool paramsNull = false;
};

// Reads message into envelope. False when it is not a valid message: code
// and error then say why (an invalid request), and envelope.idText holds
// the id when it could be read. Responses (an id with result or error and
// no method) are accepted only with acceptResponses.
bool readEnvelope(const JsonValue& message, bool acceptResponses, Envelope& envelope, int& code,
                  std::string& error);

}  // namespace kpath

#endif
