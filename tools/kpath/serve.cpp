/*
 * Answers requests in a loop: runServe reads a line, handle parses it and refreshes the path, and
 * answer picks the method, checks its params, gathers a report and wraps it as a response. Each
 * method leaves an Outcome, which the end of answer turns into a message or, for a notification,
 * drops. Path events collect in reloaded_, added_ and removed_ until the refresh method reports
 * and empties them. Between these functions an empty string means that no response is due.
 */
#include "serve.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "bxkpath/posix_host.h"
#include "complete_from.h"
#include "json.h"
#include "messages.h"
#include "path_build.h"
#include "protocol/envelope.h"
#include "protocol/line_reader.h"
#include "protocol/messages_out.h"
#include "protocol/rpc_errors.h"
#include "reports.h"

namespace kpath {

namespace {

// The server whose path the listener reports on (one per process).
Server* listening = nullptr;

// The callback receives only the event and the directory, so the server is found through the
// global pointer.
void onPathEvent(kpEventType event, kpDir dir) {
  if (listening != nullptr) listening->noteEvent(event, dir);
}

// What a method gives: a result, or an error code with its detail.
struct Outcome {
  // Tells which fields count: result when true, code and detail when false.
  bool ok = true;
  Json result;
  int code = 0;
  std::string detail;

  static Outcome success(Json value) {
    Outcome o;
    o.result = std::move(value);
    return o;
  }
  static Outcome failure(int code, const std::string& detail) {
    Outcome o;
    o.ok = false;
    o.code = code;
    o.detail = detail;
    return o;
  }
};

// A param a method takes: its name and whether it is a string (else a
// boolean).
struct Param {
  const char* name;
  bool isString;
};

// Checks that params names only the method's params, each with its type.
bool checkParams(const std::string& method, const JsonValue& params,
                 const std::vector<Param>& allowed, std::string& error) {
  // Looks only at the params that were sent: one left out passes, and a method that requires it
  // must test for it separately, as nameParam does.
  for (const auto& member : params.members) {
    const Param* param = nullptr;
    for (const Param& p : allowed) {
      if (member.first == p.name) param = &p;
    }
    if (param == nullptr) {
      error = method + ": unknown param '" + member.first + "'";
      return false;
    }
    const JsonValue& v = member.second;
    if (param->isString && !v.isString()) {
      error = method + ": param '" + member.first + "' must be a string";
      return false;
    }
    if (!param->isString && !v.isBool()) {
      error = method + ": param '" + member.first + "' must be true or false";
      return false;
    }
    // Names go to the library as C strings; an embedded NUL would cut them.
    if (param->isString && v.text.find('\0') != std::string::npos) {
      error = method + ": param '" + member.first + "' holds a NUL character";
      return false;
    }
  }
  return true;
}

// Does not look at the type, so checkParams must have passed first. A param left out and one sent
// empty both give an empty string.
std::string stringParam(const JsonValue& params, const char* name) {
  const JsonValue* v = params.find(name);
  return v != nullptr ? v->text : std::string();
}

// Also relies on checkParams; a param left out counts as false.
bool boolParam(const JsonValue& params, const char* name) {
  const JsonValue* v = params.find(name);
  return v != nullptr && v->boolean;
}

// The required, non-empty name param.
bool nameParam(const std::string& method, const JsonValue& params, std::string& name,
               std::string& error) {
  const JsonValue* v = params.find("name");
  if (v == nullptr) {
    error = method + ": param 'name' is required";
    return false;
  }
  if (v->text.empty()) {
    error = method + ": param 'name' is empty";
    return false;
  }
  name = v->text;
  return true;
}

// The set has already sorted the names by byte and dropped repeats, so the list has a stable
// order.
Json sortedList(const std::set<std::string>& names) {
  Json list = Json::array();
  for (const std::string& n : names) list.push(Json::string(n));
  return list;
}

}  // namespace

Server::Server(Context& ctx, kpPath path)
    : ctx_(ctx), path_(path), asked_(path, ctx.dirs, frozenPrefixOf(ctx)), returning_(path) {
  listening = this;
  // Registered after asked_ and returning_ are built, so events raised while they are set up are
  // not reported to the client as changes.
  interest_ = kpRegisterPathInterest(path_, onPathEvent);
}

Server::~Server() {
  // Cancelled before the members are destroyed, so that no event reaches sets that are gone.
  kpCancelPathInterest(interest_);
  if (listening == this) listening = nullptr;
}

// Collects names across refreshes. A directory reloaded twice is listed once, while one added and
// later removed stands in both sets.
void Server::noteEvent(kpEventType event, kpDir dir) {
  if (event == kpEventDirReloaded) {
    reloaded_.insert(dirName(dir));
  } else if (event == kpEventDirAdded) {
    added_.insert(dirName(dir));
  } else if (event == kpEventDirRemoved) {
    removed_.insert(dirName(dir));
  }
}

void Server::refresh() {
  kpPosixLiveSync();  // what the directories' events say, before asking them
  asked_.reconcile();
  // Has to come before the refresh below, which rereads only what is changed or marked as changed.
  returning_.markReturned();
  kpRefreshAllDirectories(path_, kpRefreshIfChanged);
}

std::string Server::handle(const std::string& line) {
  // A blank line gets no response and costs no refresh.
  if (line.find_first_not_of(" \t\r\n") == std::string::npos) return std::string();
  JsonValue message;
  std::string error;
  // The id could not be read from such a text, so the response carries null.
  if (!readJson(line, message, error)) return errorMessage("null", kRpcParseError, error);
  // An empty batch has no request to answer, so without this case it would look like a batch of
  // notifications and get silence.
  if (message.isArray() && message.items.empty()) {
    return errorMessage("null", kRpcInvalidRequest, "an empty batch");
  }
  // Done once per line, not per request, so the requests of a batch do not each pay for a refresh.
  if (refreshBeforeAnswer_) refresh();
  if (!message.isArray()) return answer(message);
  // A batch: one array of the responses due, none when all were
  // notifications.
  std::string responses;
  for (const JsonValue& request : message.items) {
    std::string response = answer(request);
    // Skipped before the separator is added, so a notification leaves no stray comma in the array.
    if (response.empty()) continue;
    if (!responses.empty()) responses += ", ";
    responses += response;
  }
  return responses.empty() ? std::string() : "[" + responses + "]";
}

std::string Server::answer(const JsonValue& request) {
  Envelope envelope;
  int code = 0;
  std::string invalid;
  // An invalid envelope is answered at once, with the id text readEnvelope left and before any
  // method is looked up.
  if (!readEnvelope(request, false, envelope, code, invalid)) {
    return errorMessage(envelope.idText, code, invalid);
  }
  const std::string& idText = envelope.idText;
  bool notification = envelope.kind == Envelope::Kind::Notification;
  if (envelope.paramsNotObject) {
    if (notification) return std::string();
    return errorMessage(idText, kRpcInvalidParams,
                        envelope.method + ": params must be an object of named params");
  }
  // Relies on readEnvelope having set params when it succeeds and paramsNotObject is false.
  const JsonValue& params = *envelope.params;
  const std::string& m = envelope.method;
  std::string error;
  Outcome outcome;
  if (m == "which") {
    WhichQuery query;
    // The order matters: nameParam reads the text without testing the type, and || runs it only
    // after checkParams has accepted the params.
    if (!checkParams(m, params, {{"name", true}, {"all", false}, {"from", true}}, error) ||
        !nameParam(m, params, query.name, error)) {
      outcome = Outcome::failure(kRpcInvalidParams, error);
    } else {
      query.all = boolParam(params, "all");
      query.from = stringParam(params, "from");
      WhichReport report = gatherWhich(ctx_, path_, query);
      // Tested before searched, so that the client gets the specific reason rather than the
      // general refusal below.
      if (!report.tooLong.empty()) {
        outcome = Outcome::failure(kRpcInvalidParams, "which: " + report.tooLong);
      } else if (!report.searched) {
        outcome =
            Outcome::failure(kRpcInvalidParams, "which: cannot search for '" + query.name + "'");
      } else {
        outcome = Outcome::success(whichJson(report));
      }
    }
  } else if (m == "class") {
    ClassQuery query;
    if (!checkParams(m, params, {{"name", true}}, error) ||
        !nameParam(m, params, query.name, error)) {
      outcome = Outcome::failure(kRpcInvalidParams, error);
    } else {
      outcome = Outcome::success(classJson(gatherClass(ctx_, path_, query)));
    }
  } else if (m == "shadows" || m == "path") {
    // With an empty list of allowed params, any member at all is refused; an empty object passes.
    if (!checkParams(m, params, {}, error)) {
      outcome = Outcome::failure(kRpcInvalidParams, error);
    } else if (m == "shadows") {
      outcome = Outcome::success(shadowsJson(gatherShadows(ctx_, path_)));
    } else {
      outcome = Outcome::success(pathJson(gatherPath(ctx_, path_)));
    }
  } else if (m == "ls") {
    LsQuery query;
    if (!checkParams(m, params, {{"dir", true}, {"methods", false}, {"private", false}}, error)) {
      outcome = Outcome::failure(kRpcInvalidParams, error);
    } else {
      query.dir = stringParam(params, "dir");
      query.methods = boolParam(params, "methods");
      query.privates = boolParam(params, "private");
      // Each flag is valid alone, so checkParams cannot catch the pair; it is refused before
      // anything is gathered.
      if (query.methods && query.privates) {
        outcome = Outcome::failure(kRpcInvalidParams, "ls: methods and private exclude each other");
      } else {
        LsReport report = gatherLs(ctx_, path_, query);
        // A directory that is not on the path has its own code, so a client can tell it from badly
        // formed params.
        outcome = report.dirFound
                      ? Outcome::success(lsJson(report))
                      : Outcome::failure(kRpcNotOnPath, lsNotFoundText(report, query.dir));
      }
    }
  } else if (m == "complete") {
    if (!checkParams(m, params, {{"prefix", true}, {"from", true}}, error)) {
      outcome = Outcome::failure(kRpcInvalidParams, error);
    } else {
      // Both params are optional here: without prefix or from, completionsJson receives empty
      // strings.
      outcome = Outcome::success(
          completionsJson(ctx_, path_, stringParam(params, "prefix"), stringParam(params, "from")));
    }
  } else if (m == "refresh") {
    if (!checkParams(m, params, {}, error)) {
      outcome = Outcome::failure(kRpcInvalidParams, error);
    } else {
      // When refreshBeforeAnswer_ is set, handle has already refreshed for this line and a second
      // pass is spared.
      if (!refreshBeforeAnswer_) refresh();
      Json result = Json::object();
      result.set("directories", Json::number(kpGetNumPathDirs(path_)));
      // The sets also hold what refreshes for earlier answers found, so the lists cover the time
      // since the last refresh request, not just this one.
      result.set("reloaded", sortedList(reloaded_));
      result.set("added", sortedList(added_));
      result.set("removed", sortedList(removed_));
      // Emptied only after being copied into the result, so that the next report starts from here.
      reloaded_.clear();
      added_.clear();
      removed_.clear();
      outcome = Outcome::success(result);
    }
  } else {
    outcome = Outcome::failure(kRpcMethodNotFound, "unknown method '" + m + "'");
  }
  // Tested after the method has run: a notification has its effects, but neither its result nor
  // its error is sent.
  if (notification) return std::string();
  return outcome.ok ? resultMessage(idText, outcome.result)
                    : errorMessage(idText, outcome.code, outcome.detail);
}

int runServe(Context& ctx) {
  int code;
  kpPath path = openPath(ctx, code);
  // openPath leaves the exit status in code when it gives no path; code is not read otherwise.
  if (path == nullptr) return code;
  // A client that goes away is an error to report, not a signal to die of.
  signal(SIGPIPE, SIG_IGN);
  Server server(ctx, path);
  std::string line;
  bool tooLong = false;
  while (readLine(stdin, kServeMaxRequestBytes, line, tooLong)) {
    // A line that was cut is not parsed, since what was kept is not the client's whole request;
    // its id is therefore unknown and given as null.
    std::string response = tooLong
                               ? errorMessage("null", kRpcInvalidRequest,
                                              "a request longer than " +
                                                  std::to_string(kServeMaxRequestBytes) + " bytes")
                               : server.handle(line);
    if (response.empty()) continue;
    // The messages come without a newline; this one ends the response for a client that reads by
    // line.
    response += '\n';
    // A response that cannot be written ends the server; the caller reports
    // the failed output once, as for every command.
    if (fwrite(response.data(), 1, response.size(), stdout) != response.size() ||
        fflush(stdout) != 0) {
      return kExitFailure;
    }
  }
  // readLine returns false both at the end of input and on a read error; ferror tells them apart,
  // so that only a real end gives kExitOk.
  if (ferror(stdin)) {
    message("error", std::string("serve: cannot read the requests: ") + strerror(errno));
    return kExitFailure;
  }
  return kExitOk;
}

// The methods, params and error codes listed here repeat what answer accepts and returns, so a
// change there needs one here too.
const char* serveHelpText() {
  return "usage: kpath serve [--poll] [global options]\n"
         "\n"
         "Answers JSON-RPC 2.0 requests read from stdin, one per line, with one\n"
         "response per line on stdout, until the end of input (exit 0). The path\n"
         "is built once with the global options and refreshed before each answer:\n"
         "on Linux from the kernel's change events (no system call for a directory\n"
         "that did not change), with --poll or elsewhere by a time-stamp check per\n"
         "directory.\n"
         "The directories of the path stay asked for: one that cannot be added\n"
         "(absent, unreadable, not a directory) joins at its place as soon as it\n"
         "can be, and one that can no longer be added leaves, so that every\n"
         "answer is that of a fresh kpath.\n"
         "\n"
         "Methods and their params (named after the command's options):\n"
         "  which    name, all, from        what kpath which --json [-a] prints\n"
         "  class    name                   what kpath class --json prints\n"
         "  shadows                         what kpath shadows --json prints\n"
         "  ls       dir, methods, private  what kpath ls --json prints\n"
         "  path                            what kpath path --json prints\n"
         "  complete prefix, from           the names kpath complete PREFIX prints;\n"
         "                                  with from, also the private functions\n"
         "                                  code in that directory sees\n"
         "  refresh                         the directories read again, added\n"
         "                                  and removed since the last refresh\n"
         "\n"
         "Errors: -32700 malformed JSON, -32600 invalid request, -32601 unknown\n"
         "method, -32602 bad params, -32001 ls of a directory not on the path.\n"
         "Requests without an id (notifications) get no response.\n"
         "\n"
         "Exit status: 0 at the end of input, 1 the requests could not be read or\n"
         "a response could not be written, 2 usage error.\n";
}

}  // namespace kpath
