/*
 * Classifies one parsed JSON-RPC message and checks its members in a fixed order: id, version,
 * response form, then method and params. The envelope does not copy params but points into the
 * message, which must therefore outlive it.
 */
#include "protocol/envelope.h"

#include "protocol/rpc_errors.h"

namespace kpath {

namespace {

// A static object, so that a pointer to it in an envelope stays valid after readEnvelope returns.
const JsonValue& emptyObject() {
  static const JsonValue empty = [] {
    JsonValue v;
    v.type = JsonValue::Type::Object;
    return v;
  }();
  return empty;
}

}  // namespace

bool readEnvelope(const JsonValue& message, bool acceptResponses, Envelope& envelope, int& code,
                  std::string& error) {
  envelope = Envelope();
  code = kRpcInvalidRequest;
  if (!message.isObject()) {
    error = "a request is a JSON object";
    return false;
  }
  const JsonValue* id = message.find("id");
  if (id != nullptr && !id->isString() && !id->isNumber() && !id->isNull()) {
    error = "'id' must be a string, a number or null";
    return false;
  }
  // Stored before the later checks, so an error reply to a message with a bad version or method
  // can still carry its id.
  if (id != nullptr) envelope.idText = compactJson(*id);
  const JsonValue* version = message.find("jsonrpc");
  if (version == nullptr || !version->isString() || version->text != "2.0") {
    error = "'jsonrpc' must be \"2.0\"";
    return false;
  }
  const JsonValue* method = message.find("method");
  if (method == nullptr && acceptResponses && id != nullptr) {
    const JsonValue* result = message.find("result");
    const JsonValue* failure = message.find("error");
    // Exactly one of the two must be present. With both or neither, the message falls through and
    // is refused for its missing method.
    if ((result != nullptr) != (failure != nullptr)) {
      envelope.kind = Envelope::Kind::Response;
      envelope.params = result != nullptr ? result : failure;
      envelope.responseIsError = failure != nullptr;
      return true;
    }
  }
  if (method == nullptr || !method->isString()) {
    error = "'method' must be a string";
    return false;
  }
  // Only a missing id makes a notification; "id": null is still a request.
  envelope.kind = id == nullptr ? Envelope::Kind::Notification : Envelope::Kind::Request;
  envelope.method = method->text;
  const JsonValue* params = message.find("params");
  envelope.paramsNotObject = params != nullptr && !params->isObject();
  // Null params set both flags, so a caller can accept null while refusing, say, an array.
  envelope.paramsNull = params != nullptr && params->isNull();
  envelope.params = params != nullptr && params->isObject() ? params : &emptyObject();
  return true;
}

}  // namespace kpath
