// A client of `kpath lsp` for tests: the program in a child process, bytes
// written to its stdin, Content-Length framed messages read back and parsed.
#ifndef BXKPATH_TESTS_TOOLS_LSP_CLIENT_H
#define BXKPATH_TESTS_TOOLS_LSP_CLIENT_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "../../tools/kpath/protocol/json_read.h"

namespace bxtools {

class LspClient {
 public:
  // Starts kpath [globals] lsp in dir, with $KPATH unset.
  LspClient(const std::vector<std::string>& globals, const std::string& dir);
  ~LspClient();
  LspClient(const LspClient&) = delete;
  LspClient& operator=(const LspClient&) = delete;

  // Raw bytes, as they are.
  void sendBytes(const std::string& bytes);
  // A body framed with its Content-Length header.
  void send(const std::string& body);
  // A request with id (a number) and its params (a JSON object text).
  void request(int id, const std::string& method, const std::string& params = "{}");
  void notify(const std::string& method, const std::string& params = "{}");
  // initialize (with capabilities and initializationOptions as JSON texts)
  // and initialized; false when initialize failed.
  bool start(const std::string& capabilities = "{}", const std::string& options = "null");

  // The next message; a null value (type Null) when none came within 30
  // seconds or the output ended.
  kpath::JsonValue next();
  // Reads up to the response whose id is the JSON text idText; every other
  // message read on the way is kept in seen().
  kpath::JsonValue responseTo(const std::string& idText);
  kpath::JsonValue responseTo(int id) { return responseTo(std::to_string(id)); }
  // The messages read that were not the responses waited for.
  std::vector<kpath::JsonValue>& seen() { return seen_; }
  // The notifications of a method among seen().
  std::vector<kpath::JsonValue> seenOf(const std::string& method) const;

  // Ends the input and waits: the exit status.
  int wait();
  std::string errors();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string buffer_;
  std::vector<kpath::JsonValue> seen_;
};

// The JSON text of a string, quotes included.
std::string quoted(const std::string& text);
// The code of an error response, 0 for any other message.
long errorCode(const kpath::JsonValue& message);
// The file name of a file: URI (the test trees hold no characters that
// need escapes).
std::string uriOf(const std::string& file);

}  // namespace bxtools

#endif
