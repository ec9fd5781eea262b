// kpath serve: JSON-RPC 2.0 over stdin and stdout, one message per line,
// on the protocol layer it shares with kpath lsp (protocol/).
// The path is built once, with the global options of the command line, and
// refreshed through the library's time stamps before every answer, so a
// request costs a lookup rather than a listing of the whole path.
#ifndef KPATH_SERVE_H
#define KPATH_SERVE_H

#include <stddef.h>

#include <set>
#include <string>

#include "asked_dirs.h"
#include "bxkpath.h"
#include "context.h"
#include "protocol/json_read.h"
#include "protocol/rpc_errors.h"
#include "returning_dirs.h"

namespace kpath {

// A request line longer than this is refused without being read further.
constexpr size_t kServeMaxRequestBytes = 1 << 20;

class Server {
 public:
  // Serves ctx's requests on path, which stays the caller's.
  Server(Context& ctx, kpPath path);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The response line (without its newline) to one request line; empty
  // when none is due: a notification, or a line of white space.
  std::string handle(const std::string& line);

  // Re-reads what changed on disk since the last refresh, with the asked
  // directories that can be added now joining the path at their place and
  // those a fresh build would refuse now leaving it.
  void refresh();
  // Whether handle() refreshes before it answers (benchmarks measure the
  // two parts apart).
  void setRefreshBeforeAnswer(bool on) { refreshBeforeAnswer_ = on; }

  // Listener of the path: notes what a refresh read again, added, removed.
  void noteEvent(kpEventType event, kpDir dir);

 private:
  std::string answer(const JsonValue& request);

  Context& ctx_;
  kpPath path_;
  AskedDirs asked_;
  ReturningDirs returning_;
  kpRegisteredInterest interest_;
  bool refreshBeforeAnswer_ = true;
  // Directories read again, added and removed since the last "refresh"
  // answer.
  std::set<std::string> reloaded_;
  std::set<std::string> added_;
  std::set<std::string> removed_;
};

// The command: serves stdin until its end. Exit 0 at the end of input.
int runServe(Context& ctx);

// The text of kpath serve --help.
const char* serveHelpText();

}  // namespace kpath

#endif
