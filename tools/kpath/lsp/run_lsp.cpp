#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <map>

#include "lsp/lsp.h"
#include "lsp/server.h"
#include "messages.h"
#include "protocol/content_length.h"
#include "protocol/envelope.h"
#include "protocol/json_access.h"

namespace kpath {

namespace {

constexpr size_t kReadChunkBytes = 65536;

// A frame read and not yet answered; a cancellation notes the id it names.
struct Pending {
  Frame frame;
  std::string cancels;  // the id a $/cancelRequest names, as JSON text
};

// The id a frame's request has, and whether it is a request at all.
bool requestId(const Frame& frame, std::string& idText) {
  JsonValue message;
  std::string error;
  Envelope e;
  int code = 0;
  if (!readJson(frame.body, message, error) || !readEnvelope(message, true, e, code, error)) {
    return false;
  }
  idText = e.idText;
  return e.kind == Envelope::Kind::Request;
}

std::string cancelledId(const Frame& frame) {
  if (!frame.ok || frame.body.find("$/cancelRequest") == std::string::npos) return std::string();
  JsonValue message;
  std::string error;
  Envelope e;
  int code = 0;
  if (!readJson(frame.body, message, error) || !readEnvelope(message, true, e, code, error) ||
      e.kind != Envelope::Kind::Notification || e.method != "$/cancelRequest") {
    return std::string();
  }
  const JsonValue* id = memberAt(*e.params, {"id"});
  if (id == nullptr || (!id->isString() && !id->isNumber())) return std::string();
  return compactJson(*id);
}

class Input {
 public:
  // Reads once (blocking unless only what is already there is wanted).
  // False at the end of input or on a read error.
  bool readSome(bool onlyReady) {
    if (onlyReady) {
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return true;
    }
    char chunk[kReadChunkBytes];
    ssize_t n;
    do {
      n = read(STDIN_FILENO, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      message("error", std::string("lsp: cannot read the messages: ") + strerror(errno));
      ended_ = true;
      return false;
    }
    if (n == 0) {
      ended_ = true;
      return false;
    }
    reader_.feed(chunk, static_cast<size_t>(n));
    return true;
  }

  // Moves whole frames into the queue while it holds less than the
  // read-ahead bound.
  void takeFrames(std::deque<Pending>& queue, size_t& queuedBytes) {
    Frame frame;
    while ((queue.empty() || queuedBytes < kMaxReadAheadBytes) && reader_.next(frame)) {
      Pending p;
      p.cancels = cancelledId(frame);
      queuedBytes += frame.body.size();
      p.frame = std::move(frame);
      queue.push_back(std::move(p));
      frame = Frame();
    }
  }

  bool ended() const { return ended_; }
  bool cutOff() const { return reader_.midFrame(); }
  size_t held() const { return reader_.held(); }

 private:
  ContentLengthReader reader_;
  bool ended_ = false;
};

}  // namespace

int runLsp(Context& ctx) {
  // A client that goes away is an error to report, not a signal to die of.
  signal(SIGPIPE, SIG_IGN);
  bool writeFailed = false;
  LspServer server(ctx.options, [&](const std::string& body) {
    if (writeFailed) return;
    std::string framed = frameWithContentLength(body);
    if (fwrite(framed.data(), 1, framed.size(), stdout) != framed.size() || fflush(stdout) != 0) {
      writeFailed = true;
    }
  });
  Input input;
  std::deque<Pending> queue;
  size_t queuedBytes = 0;
  std::map<std::string, int> cancels;  // ids a queued cancellation names
  while (!server.exited() && !writeFailed) {
    input.takeFrames(queue, queuedBytes);
    if (queue.empty()) {
      if (input.ended() || !input.readSome(false)) break;
      continue;
    }
    // What has already arrived is read ahead, so that a cancellation sent
    // after its request is seen before the request is answered.
    while (!input.ended() && queuedBytes < kMaxReadAheadBytes &&
           input.held() < kMaxReadAheadBytes) {
      size_t before = input.held();
      if (!input.readSome(true) || input.held() == before) break;
      input.takeFrames(queue, queuedBytes);
    }
    for (const Pending& p : queue) {
      if (!p.cancels.empty()) ++cancels[p.cancels];
    }
    Pending front = std::move(queue.front());
    queue.pop_front();
    queuedBytes -= front.frame.body.size();
    std::string id;
    if (!front.frame.ok) {
      server.refuseFrame(front.frame.error);
    } else if (!cancels.empty() && requestId(front.frame, id) && cancels.count(id) != 0) {
      server.answerCancelled(id);
    } else {
      server.handle(front.frame.body);
    }
    cancels.clear();
  }
  if (writeFailed) {
    message("error", std::string("lsp: cannot write a message: ") + strerror(errno));
    return kExitFailure;
  }
  if (server.exited()) return server.exitStatus();
  if (input.cutOff()) message("warning", "lsp: the input ended inside a message");
  return server.shutDown() ? kExitOk : kExitFailure;
}

const char* lspHelpText() {
  return "usage: kpath lsp [--poll] [global options]\n"
         "\n"
         "A language server (LSP 3.17) on stdin and stdout, messages framed with\n"
         "Content-Length headers, for editors: go to definition, hover (the file\n"
         "a name calls and every file it shadows), completion, workspace symbols\n"
         "and a diagnostic on open documents that shadow or are shadowed. Names\n"
         "resolve as code in the document's directory sees them.\n"
         "\n"
         "The path comes from the global options and may be given or changed in\n"
         "initializationOptions and workspace/didChangeConfiguration: path,\n"
         "cwd, extensions, cache, root, and diagnostics (true or false). It is\n"
         "brought up to date with the disk before every answer (on Linux from the\n"
         "kernel's change events; with --poll by a time-stamp check per\n"
         "directory), so files created or removed outside the editor are seen\n"
         "without any notification.\n"
         "\n"
         "Exit status: 0 after shutdown and exit, 1 for exit without shutdown or\n"
         "the end of input before it. See docs/editors.md for editor set-ups.\n";
}

}  // namespace kpath
