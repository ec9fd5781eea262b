// kpath lsp: a language server over the library. It takes the bodies of
// the client's messages one at a time and hands the bodies of its own
// messages (responses, notifications, requests) to a sink; the framing and
// the streams are the caller's.
#ifndef KPATH_LSP_SERVER_H
#define KPATH_LSP_SERVER_H

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "bxkpath.h"
#include "context.h"
#include "json.h"
#include "lsp/documents.h"
#include "lsp/name_index.h"
#include "lsp/settings.h"
#include "protocol/envelope.h"
#include "protocol/json_read.h"

namespace kpath {

// Progress reports while the path is first read: at most this many steps.
constexpr int kProgressSteps = 20;

class LspServer {
 public:
  using Sink = std::function<void(const std::string& body)>;

  // Serves with the settings of the command line; send writes a message.
  LspServer(const Options& options, Sink send);
  ~LspServer();
  LspServer(const LspServer&) = delete;
  LspServer& operator=(const LspServer&) = delete;

  // One message body from the client.
  void handle(const std::string& body);
  // A frame that could not be read (framing error): one error response.
  void refuseFrame(const std::string& why);
  // Answers a request the client cancelled before it was served.
  void answerCancelled(const std::string& idText);

  // Whether an exit notification came, and the status it asks for (0
  // after shutdown, else 1).
  bool exited() const { return exited_; }
  int exitStatus() const { return shutDown_ ? 0 : 1; }
  bool shutDown() const { return shutDown_; }

  // Whether answers first bring the path in line with the disk
  // (benchmarks measure the two parts apart).
  void setSyncBeforeAnswer(bool on) { syncBeforeAnswer_ = on; }
  // The path answered from (built at the first need); null if it cannot be.
  kpPath path();
  Context& context() { return *ctx_; }

  // Listener of the path: any change makes the name index stale.
  void notePathChange() { ++changes_; }

 private:
  void request(const Envelope& e, const JsonValue& params);
  void notification(const Envelope& e, const JsonValue& params);
  void response(const Envelope& e);

  Json initialize(const JsonValue& params, std::string& error);
  void initialized();
  bool configure(const JsonValue& settings, std::string& error);
  void readPath(bool withProgress);
  void dropPath();
  // Brings the path up to date; true when that published the diagnostics
  // of every open document (the path changed).
  bool sync();
  const NameIndex& names();
  void publishDiagnostics(const std::string& uri);
  void publishAllDiagnostics();
  void showMessage(int type, const std::string& text);
  void registerWatchers();

  // The document a request names: its file and the directory of the path
  // it lies in. False with the reason otherwise.
  bool documentOf(const JsonValue& params, std::string& uri, std::string& file, std::string& dir,
                  std::string& why);
  bool positionOf(const JsonValue& params, TextPosition& at, std::string& why);

  Options commandLine_;
  LspSettings settings_;
  std::unique_ptr<Context> ctx_;
  Sink send_;
  kpPath path_ = kpPath();
  kpRegisteredInterest interest_ = kpRegisteredInterest();
  bool pathBuilt_ = false;
  std::string pathFailure_;

  bool initialized_ = false;
  bool shutDown_ = false;
  bool exited_ = false;
  bool syncBeforeAnswer_ = true;

  // What the client can do.
  bool clientProgress_ = false;
  bool clientWatchesRelative_ = false;
  bool clientConfigurationChanges_ = false;

  // Progress: the token the server asked the client to create.
  std::string progressRequestId_;
  long nextRequestId_ = 1;

  Documents documents_;
  NameIndex index_;
  unsigned long changes_ = 1;
  unsigned long indexedAt_ = 0;
  unsigned long diagnosedAt_ = 0;
};

}  // namespace kpath

#endif
