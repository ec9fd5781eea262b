/*
 * Turns message bodies from a client into actions: each is parsed, its envelope read, and the
 * message routed as a response, a notification or a request, with everything sent back going
 * through the sink. The path is read at the first need or once the client is initialized, and its
 * listener only raises a change counter. The name index and the diagnostics remember the count
 * they were made at, so a difference marks them stale. Lookups therefore sync first and take
 * directories and names afterwards. New settings drop the path and read it again if it had been
 * read.
 */
#include "lsp/server.h"

#include <algorithm>

#include "lsp/answers.h"
#include "lsp/freshness.h"
#include "lsp/uri.h"
#include "messages.h"
#include "path_build.h"
#include "protocol/json_access.h"
#include "protocol/messages_out.h"
#include "protocol/rpc_errors.h"
#include "walk.h"

namespace kpath {

namespace {

// The server whose path the listener watches (one per process).
LspServer* observing = nullptr;

// The events after which the path holds other names; a refresh that
// found nothing changed sends only its begin and end.
void onPathEvent(kpEventType event, kpDir) {
  // A reload of one directory counts as well: files that came or went inside it change the names
  // just as an added or removed directory does.
  bool changed = event == kpEventDirReloaded || event == kpEventDirAdded ||
                 event == kpEventDirRemoved || event == kpEventReplaceEnd ||
                 event == kpEventCWDChanged;
  // Nothing is looked up or sent from inside the callback. names() and sync() compare the counter
  // later, so a burst of ten events raises it by ten but costs one rebuild of the index.
  if (changed && observing != nullptr) observing->notePathChange();
}

// The create request and the progress reports must carry the same token, or the client cannot tell
// what the reports belong to.
constexpr char kProgressToken[] = "kpath/read-path";
constexpr char kWatchRegistration[] = "kpath/watch-path";
// Text document sync kinds and message types of the protocol.
enum { kSyncFull = 1 };
enum { kMessageError = 1, kMessageWarning = 2 };
// Watch kinds: create, change and delete.
enum { kWatchEverything = 7 };

Json stringList(std::initializer_list<const char*> items) {
  Json list = Json::array();
  for (const char* i : items) list.push(Json::string(i));
  return list;
}

// Expects an absolute file name: "/src/k/a.k" gives "/src/k". For "/a.k" the slash is at 0 and
// cutting there would leave an empty string, so the root is returned instead.
std::string parentOf(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

LspServer::LspServer(const Options& options, Sink send)
    : commandLine_(options), ctx_(new Context), send_(std::move(send)) {
  settings_.options = options;
  std::string error;
  settingsContext(settings_, *ctx_, error);
  // The listener is a plain function without a pointer to its server, so the server is found
  // through this global; the one constructed last receives the events.
  observing = this;
}

LspServer::~LspServer() {
  dropPath();
  // Cleared only if it still names this server, since another one may have taken the place in the
  // meantime.
  if (observing == this) observing = nullptr;
}

// Gives null after a failed build too, and does not try again: pathBuilt_ says that reading was
// attempted, not that it worked. Callers have to test the result; pathFailure_ then holds the
// reason.
kpPath LspServer::path() {
  if (!pathBuilt_) readPath(false);
  return path_;
}

// May be called at any time, also twice in a row, because path_ is null again afterwards. The
// interest is cancelled first, while the path it was registered on still exists.
void LspServer::dropPath() {
  if (path_ == nullptr) return;
  kpCancelPathInterest(interest_);
  kpRemovePath(path_);
  path_ = kpPath();
}

void LspServer::readPath(bool withProgress) {
  dropPath();
  // Set before the build, so that a failure is remembered and not repeated, with its message to
  // the user, at every later request. Only configure() clears it again.
  pathBuilt_ = true;
  pathFailure_.clear();
  BuildRequest request;
  // Answers from change events unless --poll (docs/live-paths.md).
  request.live = !ctx_->options.poll;
  // The path is built with no directories, since they are added in steps further down, after the
  // listener is registered.
  std::vector<std::string> none;
  request.dirs = &none;
  if (!ctx_->cacheFile.empty()) {
    request.preFrozenPrefix = ctx_->toolbox.c_str();
    request.loadCache = true;
  }
  if (ctx_->dirs.empty()) {
    message("warning", "the path is empty; give it with --path, $KPATH or the 'path' setting");
  }
  int code = 0;
  path_ = kpath::buildPath(*ctx_, request, code);
  if (path_ == nullptr) {
    pathFailure_ = "the path cannot be built with these settings (see the server's log)";
    showMessage(kMessageError, "kpath: " + pathFailure_);
    return;
  }
  interest_ = kpRegisterPathInterest(path_, onPathEvent);
  // The directories go in by steps, so that a client that accepted a
  // progress token sees how far reading is.
  const std::vector<std::string>& dirs = ctx_->dirs;
  size_t total = dirs.size();
  // Rounded up so that there are never more than kProgressSteps steps: 45 directories give (45 +
  // 19) / 20 = 3 per step and 15 steps. With no directories the division gives 0, and the minimum
  // of 1 keeps the step usable.
  size_t step = std::max<size_t>(1, (total + kProgressSteps - 1) / kProgressSteps);
  auto progress = [&](const char* kind, size_t done) {
    if (!withProgress) return;
    Json value = Json::object();
    value.set("kind", Json::string(kind));
    if (std::string(kind) == "begin") {
      value.set("title", Json::string("Reading the path"));
      value.set("cancellable", Json::boolean(false));
    }
    // With 45 directories and 3 done this reads "3/45 directories" at 300 / 45 = 6 percent. The
    // end report has the text but no percentage.
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " directories";
    value.set("message", Json::string(std::string(kind) == "end" ? text + " read" : text));
    if (std::string(kind) != "end") {
      value.set("percentage",
                Json::number(total == 0 ? 100 : static_cast<long long>(done * 100 / total)));
    }
    Json params = Json::object();
    params.set("token", Json::string(kProgressToken));
    params.set("value", value);
    send_(notificationMessage("$/progress", params));
  };
  progress("begin", 0);
  for (size_t at = 0; at < total; at += step) {
    // The last step takes what is left: of 7 directories in steps of 3 it would take 1.
    size_t count = std::min(step, total - at);
    std::vector<const char*> names;
    for (size_t i = at; i < at + count; ++i) names.push_back(dirs[i].c_str());
    kpAddDirsArray(path_, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
    // No report follows the last step, because the end message below already states the full
    // count.
    if (at + count < total) progress("report", at + count);
  }
  progress("end", total);
  // Raised here as well, so that the index and the diagnostics become stale even when adding
  // directories caused no event, as with an empty path.
  ++changes_;
  registerWatchers();
}

void LspServer::registerWatchers() {
  if (!clientWatchesRelative_ || path_ == nullptr) return;
  Json watchers = Json::array();
  std::vector<std::string> roots = ctx_->dirs;
  // The current directory is watched too, ahead of the directories of the path, unless the context
  // has none.
  if (!ctx_->cwd.empty()) roots.insert(roots.begin(), ctx_->cwd);
  for (const std::string& dir : roots) {
    Json pattern = Json::object();
    pattern.set("baseUri", Json::string(uriFromFile(dir)));
    pattern.set("pattern", Json::string("**/*"));
    Json watcher = Json::object();
    watcher.set("globPattern", pattern);
    watcher.set("kind", Json::number(kWatchEverything));
    watchers.push(watcher);
  }
  Json options = Json::object();
  options.set("watchers", watchers);
  Json registration = Json::object();
  registration.set("id", Json::string(kWatchRegistration));
  registration.set("method", Json::string("workspace/didChangeWatchedFiles"));
  registration.set("registerOptions", options);
  Json list = Json::array();
  list.push(registration);
  Json params = Json::object();
  params.set("registrations", list);
  // The id is JSON text, hence the quotes inside the string. Its number comes from the counter
  // shared with the progress request, so the two cannot be confused when responses arrive; the
  // response to this one is ignored.
  send_(requestMessage("\"kpath-" + std::to_string(nextRequestId_++) + "\"",
                       "client/registerCapability", params));
}

bool LspServer::sync() {
  // Calling path() builds the path if that has not happened yet, which raises changes_ and so
  // leads to the publishing below.
  if (path() == nullptr) return false;
  if (syncBeforeAnswer_) syncWithDisk(path_);
  // Compared only after syncWithDisk, whose events may have raised the counter. False means that
  // nothing was published, and a caller that needs diagnostics for one document has to send them
  // itself.
  if (diagnosedAt_ == changes_) return false;
  publishAllDiagnostics();
  return true;
}

// Rebuilds the index only if the path changed since the last build. It does not look at the disk,
// so sync() has to come first for an answer that is up to date.
const NameIndex& LspServer::names() {
  if (indexedAt_ != changes_ && path_ != nullptr) {
    index_.build(path_, ctx_->extensionList(),
                 ctx_->options.caseMode == Options::CaseMode::Sensitive);
    indexedAt_ = changes_;
  }
  return index_;
}

void LspServer::showMessage(int type, const std::string& text) {
  Json params = Json::object();
  params.set("type", Json::number(type));
  params.set("message", Json::string(text));
  send_(notificationMessage("window/showMessage", params));
}

void LspServer::publishDiagnostics(const std::string& uri) {
  Json list = Json::array();
  std::string file;
  std::string why;
  // If any of these conditions fails, the list stays empty and is still sent: an empty list makes
  // the client remove the marks it shows for the document. Closing a document and switching
  // diagnostics off depend on this.
  if (settings_.diagnostics && documents_.isOpen(uri) && fileFromUri(uri, file, why) &&
      path() != nullptr) {
    list = shadowingDiagnostics(*ctx_, path_, file, documents_.text(uri, file));
  }
  Json params = Json::object();
  params.set("uri", Json::string(uri));
  params.set("diagnostics", list);
  send_(notificationMessage("textDocument/publishDiagnostics", params));
}

void LspServer::publishAllDiagnostics() {
  // Noted before the loop, so that a change arriving while documents are being published leaves
  // the counters different and the next sync() publishes again.
  diagnosedAt_ = changes_;
  for (const std::string& uri : documents_.uris()) publishDiagnostics(uri);
}

bool LspServer::configure(const JsonValue& given, std::string& error) {
  // Everything that can be refused is worked out on copies. A false return leaves the settings,
  // the context and the path as they were.
  LspSettings next = settings_;
  if (!applySettings(given, next, error)) return false;
  std::unique_ptr<Context> ctx(new Context);
  if (!settingsContext(next, *ctx, error)) return false;
  // A path not read so far stays unread, so options given in initialize do not start the reading
  // before the client is ready to see progress.
  bool rebuild = pathBuilt_;
  bool diagnosticsChanged = next.diagnostics != settings_.diagnostics;
  settings_ = next;
  dropPath();
  ctx_ = std::move(ctx);
  pathBuilt_ = false;
  if (rebuild) readPath(false);
  if (diagnosticsChanged || rebuild) publishAllDiagnostics();
  return true;
}

bool LspServer::documentOf(const JsonValue& params, std::string& uri, std::string& file,
                           std::string& dir, std::string& why) {
  if (!stringAt(params, {"textDocument", "uri"}, uri)) {
    why = "textDocument.uri is required";
    return false;
  }
  if (!fileFromUri(uri, file, why)) {
    why = uri + ": " + why;
    return false;
  }
  // The directory is looked up after the sync, so that one just created or removed is judged by
  // its present state. The caller has already checked that path() is not null.
  sync();
  // Only the directory must belong to the path; the file itself is not looked up, so a document
  // not yet saved can be served.
  kpDir d = findDir(path_, parentOf(file));
  if (kpGetDirType(d) == kpDirNone) {
    why = file + ": not in a directory of the path";
    return false;
  }
  dir = dirName(d);
  return true;
}

bool LspServer::positionOf(const JsonValue& params, TextPosition& at, std::string& why) {
  if (!indexAt(params, {"position", "line"}, at.line) ||
      !indexAt(params, {"position", "character"}, at.character)) {
    why = "position.line and position.character must be integers from 0";
    return false;
  }
  return true;
}

Json LspServer::initialize(const JsonValue& params, std::string& error) {
  clientProgress_ = isTrueAt(params, {"capabilities", "window", "workDoneProgress"});
  // Both abilities are needed: the watchers are registered after initialize, and their patterns
  // are relative to a base URI.
  clientWatchesRelative_ =
      isTrueAt(params,
               {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"}) &&
      isTrueAt(params,
               {"capabilities", "workspace", "didChangeWatchedFiles", "relativePatternSupport"});
  const JsonValue* options = memberAt(params, {"initializationOptions"});
  // The empty result is not what signals failure; request() looks at the error text.
  if (options != nullptr && !configure(*options, error)) return Json();
  Json sync = Json::object();
  sync.set("openClose", Json::boolean(true));
  sync.set("change", Json::number(kSyncFull));
  Json save = Json::object();
  save.set("includeText", Json::boolean(false));
  sync.set("save", save);
  Json completion = Json::object();
  completion.set("triggerCharacters", stringList({"."}));
  completion.set("resolveProvider", Json::boolean(false));
  Json capabilities = Json::object();
  capabilities.set("positionEncoding", Json::string("utf-16"));
  capabilities.set("textDocumentSync", sync);
  capabilities.set("definitionProvider", Json::boolean(true));
  capabilities.set("hoverProvider", Json::boolean(true));
  capabilities.set("completionProvider", completion);
  capabilities.set("workspaceSymbolProvider", Json::boolean(true));
  Json info = Json::object();
  info.set("name", Json::string("kpath"));
  info.set("version", Json::string(libbxkpath_version));
  Json result = Json::object();
  result.set("capabilities", capabilities);
  result.set("serverInfo", info);
  return result;
}

// A client that supports progress is asked to create the token first, and reading waits for its
// response. If a request needs the path earlier, path() reads it without reports and the late
// response finds nothing left to do.
void LspServer::initialized() {
  if (pathBuilt_) return;
  if (clientProgress_) {
    progressRequestId_ = "\"kpath-" + std::to_string(nextRequestId_++) + "\"";
    Json params = Json::object();
    params.set("token", Json::string(kProgressToken));
    send_(requestMessage(progressRequestId_, "window/workDoneProgress/create", params));
    return;
  }
  readPath(false);
}

void LspServer::handle(const std::string& body) {
  JsonValue message;
  std::string error;
  if (!readJson(body, message, error)) {
    // The id cannot be known when the text does not parse, so the error carries a null id, as
    // JSON-RPC requires.
    send_(errorMessage("null", kRpcParseError, error));
    return;
  }
  if (message.isArray()) {
    send_(errorMessage("null", kRpcInvalidRequest, "a batch: send one message per frame"));
    return;
  }
  Envelope e;
  int code = 0;
  if (!readEnvelope(message, true, e, code, error)) {
    send_(errorMessage(e.idText, code, error));
    return;
  }
  switch (e.kind) {
    case Envelope::Kind::Response:
      response(e);
      break;
    case Envelope::Kind::Notification:
      notification(e, *e.params);
      break;
    case Envelope::Kind::Request:
      request(e, *e.params);
      break;
  }
}

void LspServer::refuseFrame(const std::string& why) {
  send_(errorMessage("null", kRpcInvalidRequest, why));
}

void LspServer::answerCancelled(const std::string& idText) {
  send_(errorMessage(idText, kRpcRequestCancelled, "cancelled before it was answered"));
}

void LspServer::response(const Envelope& e) {
  // Clearing the id makes a repeated response harmless, and the test for an empty id drops
  // responses when none is awaited.
  if (progressRequestId_.empty() || e.idText != progressRequestId_) return;
  progressRequestId_.clear();
  // A refused token: the path is read without progress reports.
  if (!pathBuilt_) readPath(!e.responseIsError);
}

void LspServer::request(const Envelope& e, const JsonValue& params) {
  const std::string& m = e.method;
  auto fail = [&](int code, const std::string& detail) {
    send_(errorMessage(e.idText, code, detail));
  };
  auto answer = [&](const Json& result) { send_(resultMessage(e.idText, result)); };
  // The order of these checks decides the error a client sees: before initialize, even shutdown is
  // refused as not initialized, and after shutdown every request is refused, a second initialize
  // included.
  if (!initialized_ && m != "initialize") {
    return fail(kRpcServerNotInitialized, m + ": the server is not initialized yet");
  }
  if (shutDown_) return fail(kRpcInvalidRequest, m + ": the server is shut down");
  if (e.paramsNotObject && !e.paramsNull)
    return fail(kRpcInvalidParams, m + ": params must be an object");
  std::string why;
  if (m == "initialize") {
    if (initialized_) return fail(kRpcInvalidRequest, "initialize: already initialized");
    Json result = initialize(params, why);
    if (!why.empty()) return fail(kRpcInvalidParams, "initialize: " + why);
    // Set only after success, so a client whose options were refused can send initialize again.
    initialized_ = true;
    return answer(result);
  }
  if (m == "shutdown") {
    shutDown_ = true;
    return answer(Json());
  }
  if (m == "workspace/symbol") {
    std::string query;
    // A missing query leaves the string empty, and the search runs with that.
    stringAt(params, {"query"}, query);
    if (path() == nullptr) return fail(kRpcInternalError, m + ": " + pathFailure_);
    sync();
    return answer(symbolsAnswer(names(), query));
  }
  if (m == "textDocument/definition" || m == "textDocument/hover" ||
      m == "textDocument/completion") {
    std::string uri;
    std::string file;
    std::string dir;
    TextPosition at;
    if (path() == nullptr) return fail(kRpcInternalError, m + ": " + pathFailure_);
    // The cheap check of the position comes first; documentOf() then syncs, so the lookups below
    // use the path and index as they are after it.
    if (!positionOf(params, at, why) || !documentOf(params, uri, file, dir, why)) {
      return fail(kRpcInvalidParams, m + ": " + why);
    }
    std::string text = documents_.text(uri, file);
    if (m == "textDocument/definition") {
      return answer(definitionAnswer(*ctx_, path_, dir, nameAround(text, at)));
    }
    if (m == "textDocument/hover")
      return answer(hoverAnswer(*ctx_, path_, dir, nameAround(text, at)));
    return answer(completionAnswer(*ctx_, path_, names(), dir, nameBefore(text, at)));
  }
  fail(kRpcMethodNotFound, "unknown method '" + m + "'");
}

void LspServer::notification(const Envelope& e, const JsonValue& params) {
  const std::string& m = e.method;
  // Tested ahead of the state checks, since exit must work before initialize and after shutdown
  // alike.
  if (m == "exit") {
    exited_ = true;
    return;
  }
  // Before initialize and after shutdown notifications are dropped.
  if (!initialized_ || shutDown_) return;
  std::string uri;
  stringAt(params, {"textDocument", "uri"}, uri);
  if (m == "initialized") {
    initialized();
  } else if (m == "textDocument/didOpen") {
    std::string text;
    if (uri.empty() || !stringAt(params, {"textDocument", "text"}, text)) return;
    documents_.open(uri, text);
    // The document is opened first, so a sync() that publishes covers it too; otherwise it is
    // published alone. Either way it is sent once.
    if (!sync()) publishDiagnostics(uri);
  } else if (m == "textDocument/didChange") {
    const JsonValue* changes = memberAt(params, {"contentChanges"});
    if (uri.empty() || changes == nullptr || !changes->isArray() || changes->items.empty()) return;
    std::string text;
    // Under full sync each change holds the whole text, so the last one wins. Only the text is
    // stored here; diagnostics wait for a save or a change of the path.
    if (stringAt(changes->items.back(), {"text"}, text)) documents_.change(uri, text);
  } else if (m == "textDocument/didSave") {
    std::string text;
    if (!uri.empty() && stringAt(params, {"text"}, text)) documents_.change(uri, text);
    if (!uri.empty() && !sync()) publishDiagnostics(uri);
  } else if (m == "textDocument/didClose") {
    if (uri.empty()) return;
    documents_.close(uri);
    // With the document already closed this sends an empty list, which clears its marks in the
    // editor.
    publishDiagnostics(uri);
  } else if (m == "workspace/didChangeConfiguration") {
    const JsonValue* settings = memberAt(params, {"settings"});
    std::string error;
    if (settings != nullptr && !configure(*settings, error)) {
      showMessage(kMessageWarning, "kpath: settings not taken: " + error);
    }
  } else if (m == "workspace/didChangeWatchedFiles") {
    // A hint only: the path is brought up to date before every answer
    // anyway, and the client may not see every directory of the path.
    sync();
  }
}

}  // namespace kpath
