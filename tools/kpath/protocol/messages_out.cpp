/*
 * Builds each message by joining fixed text with parts that are already JSON: the id as given, the
 * method name through jsonQuote, the payload through oneLine. idText must therefore be valid JSON
 * itself, quotes included when it is a string.
 */
#include "protocol/messages_out.h"

#include "protocol/rpc_errors.h"

namespace kpath {

namespace {

std::string oneLine(const Json& value) {
  std::string text = value.dumpLine();
  // A newline kept here would end up inside the message and break it in two where lines are the
  // framing.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string resultMessage(const std::string& idText, const Json& result) {
  return "{\"jsonrpc\": \"2.0\", \"id\": " + idText + ", \"result\": " + oneLine(result) + "}";
}

std::string errorMessage(const std::string& idText, int code, const std::string& detail) {
  Json error = Json::object();
  error.set("code", Json::number(code));
  // The message depends on the code alone; what differs from case to case goes into data.
  error.set("message", Json::string(rpcErrorMessage(code)));
  error.set("data", Json::string(detail));
  return "{\"jsonrpc\": \"2.0\", \"id\": " + idText + ", \"error\": " + oneLine(error) + "}";
}

std::string notificationMessage(const std::string& method, const Json& params) {
  return "{\"jsonrpc\": \"2.0\", \"method\": " + jsonQuote(method) +
         ", \"params\": " + oneLine(params) + "}";
}

std::string requestMessage(const std::string& idText, const std::string& method,
                           const Json& params) {
  return "{\"jsonrpc\": \"2.0\", \"id\": " + idText + ", \"method\": " + jsonQuote(method) +
         ", \"params\": " + oneLine(params) + "}";
}

}  // namespace kpath
