// kpath lsp on real directories, driven through its pipes as an editor
// would: the life cycle, framing and errors, cancellation, progress,
// settings, freshness and diagnostics.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lsp_client.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::errorCode;
using bxtools::LspClient;
using bxtools::quoted;
using bxtools::uriOf;
using kpath::JsonValue;

// A current directory with a private function, two path directories that
// share names, a class and a package, with time stamps an hour back so
// that the path is read again only where it changes.
struct Tree {
  bxtest::TempDir t;
  // The doubled names are what the tests turn on: area is in lib and in base, helper is private to
  // home and also in lib. In script.k the name area covers characters 4 to 7, so the position 0, 5
  // used throughout falls inside it.
  Tree() {
    t.makeFile("home/script.k", "x = area(helper(1));\n");
    t.makeFile("home/private/helper.k");
    t.makeFile("lib/area.k", "function a = area(x)\n");
    t.makeFile("lib/helper.k");
    t.makeFile("lib/@Shape/Shape.k", "classdef Shape\nend\n");
    t.makeFile("lib/+geo/distance.k");
    t.makeFile("base/area.k", "function a = area(x)\n");
    t.makeFile("base/mean.k");
    settle();
  }
  // Creating or removing an entry renews the time stamp of the directory that holds it, so this
  // has to run after the last makeFile of the constructor. Only directories are stamped, and the
  // iterator does not visit the root itself. A file that a test adds later gives its directory a
  // new stamp, which stands out against the hour-old ones.
  void settle() const {
    namespace fs = std::filesystem;
    auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(t.path())) {
      if (entry.is_directory()) fs::last_write_time(entry.path(), past);
    }
  }
  // lib stands before base, so lib/area.k is the winner and base/area.k the shadowed file wherever
  // these options are used.
  std::vector<std::string> globals() const { return {"--path", "lib:base", "--cwd", "home"}; }
  std::string uri(const std::string& relative) const { return uriOf(t / relative); }
};

// Lines and characters count from zero, as the protocol has them. Definition, hover and completion
// take the same parameters, so this serves all three.
std::string textDocumentAt(const std::string& uri, long line, long character) {
  return "{\"textDocument\":{\"uri\":" + quoted(uri) +
         "},\"position\":{\"line\":" + std::to_string(line) +
         ",\"character\":" + std::to_string(character) + "}}";
}

// The text stands for the document from then on, whatever the file on disk holds; several tests
// open script.k with a text of their own for that reason.
std::string openParams(const std::string& uri, const std::string& text) {
  return "{\"textDocument\":{\"uri\":" + quoted(uri) +
         ",\"languageId\":\"k\",\"version\":1,\"text\":" + quoted(text) + "}}";
}

// The uri of the first Location of a definition result ("" for none).
std::string definedIn(const JsonValue& response) {
  // An error answer, a null result and an empty array all end as "", so a comparison with "" shows
  // only that no location came back.
  const JsonValue* result = response.find("result");
  if (result == nullptr || !result->isArray() || result->items.empty()) return "";
  const JsonValue* uri = result->items[0].find("uri");
  return uri != nullptr ? uri->text : "";
}

// An answer without a result gives no labels and leaves *incomplete untouched, so the caller sets
// it beforehand. A result has to be the list object with isIncomplete and items, not a bare array.
std::vector<std::string> completionLabels(const JsonValue& response, bool* incomplete = nullptr) {
  std::vector<std::string> labels;
  const JsonValue* result = response.find("result");
  if (result == nullptr) return labels;
  if (incomplete != nullptr) *incomplete = result->find("isIncomplete")->boolean;
  for (const JsonValue& item : result->find("items")->items) {
    labels.push_back(item.find("label")->text);
  }
  return labels;
}

// Gives "" both for an answer that is no error and for an error without data. Searching the
// returned text for an empty string succeeds at once, so a table row with empty data checks the
// code alone.
std::string errorData(const JsonValue& response) {
  const JsonValue* error = response.find("error");
  return error != nullptr && error->find("data") != nullptr ? error->find("data")->text : "";
}

TEST(KpathLsp, LifeCycleAndErrorsOfTheRequests) {
  Tree tree;
  LspClient lsp(tree.globals(), tree.t.path());
  // Sent before initialize, so the answer is the protocol's "server not initialized", -32002. The
  // start that follows has to succeed all the same: the early request must not spoil the session.
  lsp.request(2, "workspace/symbol", R"({"query":"a"})");
  EXPECT_EQ(errorCode(lsp.responseTo(2)), -32002);
  ASSERT_TRUE(lsp.start());
  // initialize is accepted once; a second one is an invalid request, -32600, and the session goes
  // on.
  lsp.request(3, "initialize", R"({"capabilities":{}})");
  EXPECT_EQ(errorCode(lsp.responseTo(3)), -32600);
  struct Case {
    std::string method;
    std::string params;
    long code;
  };
  // -32601 is an unknown method and -32602 bad parameters: an array instead of an object, a
  // missing textDocument, a negative line. The unknown "$/" method is sent with an id here, so it
  // is owed an error, while the "$/setTrace" notification further down gets nothing.
  const std::vector<Case> cases = {
      {"textDocument/references", textDocumentAt(tree.uri("home/script.k"), 0, 5), -32601},
      {"$/kpath/unknown", "{}", -32601},
      {"textDocument/definition", "[1, 2]", -32602},
      {"textDocument/definition", R"({"position":{"line":0,"character":0}})", -32602},
      {"textDocument/hover",
       "{\"textDocument\":{\"uri\":" + quoted(tree.uri("home/script.k")) +
           "},\"position\":{\"line\":-1,\"character\":0}}",
       -32602},
  };
  // The five cases take the ids 10 to 14, clear of 30 and 31 used for the shutdown part.
  int id = 10;
  for (const Case& c : cases) {
    lsp.request(id, c.method, c.params);
    EXPECT_EQ(errorCode(lsp.responseTo(id)), c.code) << c.method << " " << c.params;
    ++id;
  }
  // A notification the server does not know gets no answer.
  lsp.notify("$/setTrace", R"({"value":"off"})");
  lsp.notify("kpath/unknown");
  lsp.request(30, "shutdown", "null");
  JsonValue shutdown = lsp.responseTo(30);
  ASSERT_NE(shutdown.find("result"), nullptr);
  EXPECT_TRUE(shutdown.find("result")->isNull());
  // Between shutdown and exit the server still reads and answers, but a request is refused as
  // invalid.
  lsp.request(31, "workspace/symbol", R"({"query":"a"})");
  EXPECT_EQ(errorCode(lsp.responseTo(31)), -32600);
  lsp.notify("exit");
  EXPECT_EQ(lsp.wait(), 0);
  // seen() holds messages that arrived while another answer was awaited, so a reply to either
  // unknown notification would turn up here. The streamed text is evaluated only when the check
  // fails, and then there is a first element.
  EXPECT_TRUE(lsp.seen().empty()) << kpath::compactJson(lsp.seen()[0]);
}

TEST(KpathLsp, ExitWithoutShutdownAndTheEndOfInputExitOne) {
  Tree tree;
  {
    LspClient lsp(tree.globals(), tree.t.path());
    ASSERT_TRUE(lsp.start());
    // The protocol makes the exit status depend on shutdown: 0 when it came before exit, otherwise
    // 1.
    lsp.notify("exit");
    EXPECT_EQ(lsp.wait(), 1);
  }
  {
    LspClient lsp(tree.globals(), tree.t.path());
    ASSERT_TRUE(lsp.start());
    // No exit is sent here; the server stops because its input ends, and without a shutdown before
    // it that counts as 1 too.
    EXPECT_EQ(lsp.wait(), 1);
  }
  {
    LspClient lsp(tree.globals(), tree.t.path());
    ASSERT_TRUE(lsp.start());
    // With shutdown answered, the end of input alone gives 0, so exit itself is not needed for a
    // good status.
    lsp.request(2, "shutdown");
    lsp.responseTo(2);
    EXPECT_EQ(lsp.wait(), 0);
  }
}

TEST(KpathLsp, AFrameThatCannotBeReadIsOneErrorAndTheNextIsServed) {
  Tree tree;
  // The request sent after each bad frame. Its answer shows that the reader has found the start of
  // a frame again.
  const std::string good =
      R"({"jsonrpc":"2.0","id":99,"method":"workspace/symbol","params":{"query":"area"}})";
  // One byte more than the limit: 16 * 1024 * 1024 is 16777216, the number the error has to name,
  // and this body has 16777217 bytes.
  const std::string over(16 * 1024 * 1024 + 1, ' ');
  struct Case {
    std::string name;
    std::string bytes;
    long code;
    std::string data;  // a part of the error's data
    size_t more = 0;   // errors after it: the rest of a cut body is not a header
  };
  // -32600 stands for a frame or message of the wrong shape, -32700 for a body that does not
  // parse. In "length too short" the body has 24 bytes but 10 are announced: {"jsonrpc" fails to
  // parse, and the 14 bytes left over are taken for the start of a header, which makes the one
  // further error. In the UTF-8 case C3 opens a two-byte character, and 28 cannot be its second
  // byte.
  const std::vector<Case> cases = {
      {"length not a number", "Content-Length: twelve\r\n\r\n{}", -32600, "not a length"},
      {"no length", "Content-Type: application/vscode-jsonrpc\r\n\r\n{}", -32600,
       "without Content-Length"},
      {"malformed header", "this is no header\r\n\r\n", -32600, "malformed header"},
      {"body not JSON", "Content-Length: 5\r\n\r\nhello", -32700, "0: "},
      {"invalid UTF-8", "Content-Length: 4\r\n\r\n\"\xC3\x28\"", -32700, "UTF-8"},
      {"length too short", "Content-Length: 10\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":5}", -32700, "",
       1},
      {"not a request", "Content-Length: 2\r\n\r\n[]", -32600, "batch"},
      {"over the limit", "Content-Length: " + std::to_string(over.size()) + "\r\n\r\n" + over,
       -32600, "longer than 16777216 bytes"},
      {"endless header", std::string(100000, 'x'), -32600, "header block longer than"},
  };
  for (const Case& c : cases) {
    // Each case has a server of its own, so that bytes left over from one bad frame cannot disturb
    // the next case.
    LspClient lsp(tree.globals(), tree.t.path());
    ASSERT_TRUE(lsp.start()) << c.name;
    lsp.sendBytes(c.bytes);
    JsonValue error = lsp.next();
    EXPECT_EQ(errorCode(error), c.code) << c.name;
    EXPECT_NE(errorData(error).find(c.data), std::string::npos)
        << c.name << ": " << errorData(error);
    // The id of the request could not be learned from the bad frame, and JSON-RPC wants null in
    // its place.
    EXPECT_TRUE(error.find("id")->isNull()) << c.name;
    lsp.send(good);
    JsonValue answer = lsp.responseTo(99);
    EXPECT_NE(answer.find("result"), nullptr) << c.name;
    // Nothing more than the errors for the bad frame.
    ASSERT_EQ(lsp.seen().size(), c.more) << c.name << ": " << kpath::compactJson(lsp.seen()[0]);
    for (const JsonValue& m : lsp.seen()) EXPECT_EQ(errorCode(m), -32600) << c.name;
  }
}

TEST(KpathLsp, ARequestCancelledBeforeItIsServedGetsRequestCancelled) {
  Tree tree;
  LspClient lsp(tree.globals(), tree.t.path());
  ASSERT_TRUE(lsp.start());
  // Frames are built by hand here so that three of them can go out in one write. Sent one by one,
  // request 7 might be answered before its cancellation arrives. size() counts bytes, which is
  // what Content-Length means.
  auto frame = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  std::string definition =
      R"({"jsonrpc":"2.0","id":7,"method":"textDocument/definition","params":)" +
      textDocumentAt(tree.uri("home/script.k"), 0, 5) + "}";
  // The request, its cancellation and another request arrive together.
  lsp.sendBytes(
      frame(definition) +
      frame(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":7}})") +
      frame(R"({"jsonrpc":"2.0","id":8,"method":"workspace/symbol","params":{"query":"mean"}})"));
  // A cancelled request is still owed an answer, the error -32800. The answer to 8 shows that the
  // queue goes on after it.
  EXPECT_EQ(errorCode(lsp.responseTo(7)), -32800);
  EXPECT_NE(lsp.responseTo(8).find("result"), nullptr);
  // A cancellation of a request already answered changes nothing.
  lsp.notify("$/cancelRequest", R"({"id":8})");
  // script.k was never opened in this session, so the name under the position comes from the file
  // on disk.
  lsp.request(9, "textDocument/definition", textDocumentAt(tree.uri("home/script.k"), 0, 5));
  EXPECT_EQ(definedIn(lsp.responseTo(9)), tree.uri("lib/area.k"));
}

// A path of many directories, to see progress in steps.
struct WideTree {
  bxtest::TempDir t;
  std::string list;
  // Each directory holds one file with a number of its own, and the list joins them with colons:
  // three directories give d0:d1:d2.
  explicit WideTree(int dirs) {
    for (int i = 0; i < dirs; ++i) {
      std::string d = "d" + std::to_string(i);
      t.makeFile(d + "/f" + std::to_string(i) + ".k");
      list += (i == 0 ? "" : ":") + d;
    }
  }
};

TEST(KpathLsp, ProgressIsReportedOnlyWhenAdvertisedAndAccepted) {
  WideTree tree(40);
  const std::string advertised = R"({"window":{"workDoneProgress":true}})";
  struct Case {
    std::string name;
    std::string capabilities;
    bool answerToken;  // reply to the create request
    bool accept;       // with a result (else an error)
    bool expectProgress;
  };
  const std::vector<Case> cases = {
      {"not advertised", "{}", false, false, false},
      {"advertised, accepted", advertised, true, true, true},
      {"advertised, refused", advertised, true, false, false},
  };
  for (const Case& c : cases) {
    LspClient lsp({"--path", tree.list}, tree.t.path());
    ASSERT_TRUE(lsp.start(c.capabilities)) << c.name;
    if (c.answerToken) {
      // The create request comes from the server, so it has an id the client must send back
      // unchanged. compactJson writes it as it came, quoted if it is a string and bare if it is a
      // number.
      JsonValue create = lsp.next();
      ASSERT_EQ(create.find("method")->text, "window/workDoneProgress/create") << c.name;
      std::string id = kpath::compactJson(*create.find("id"));
      lsp.send(c.accept ? "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":null}"
                        : "{\"jsonrpc\":\"2.0\",\"id\":" + id +
                              ",\"error\":{\"code\":-32603,\"message\":\"no\"}}");
    }
    // f39.k lies in the last of the 40 directories, so the one symbol expected also shows that the
    // path was read to its end, with or without progress.
    lsp.request(5, "workspace/symbol", R"({"query":"f39"})");
    JsonValue symbols = lsp.responseTo(5);
    ASSERT_EQ(symbols.find("result")->items.size(), 1u) << c.name;
    std::vector<JsonValue> progress = lsp.seenOf("$/progress");
    // next() has already taken the create request out of the stream, so zero here means that it
    // was not asked a second time, nor at all when the client did not advertise progress.
    EXPECT_EQ(lsp.seenOf("window/workDoneProgress/create").size(), 0u) << c.name;
    if (!c.expectProgress) {
      EXPECT_TRUE(progress.empty()) << c.name;
      continue;
    }
    // The checks below index the first, second and last message, so this one has to end the test
    // when there are fewer.
    ASSERT_GE(progress.size(), 3u) << c.name;
    auto kind = [](const JsonValue& p) {
      return p.find("params")->find("value")->find("kind")->text;
    };
    auto text = [](const JsonValue& p) {
      return p.find("params")->find("value")->find("message")->text;
    };
    EXPECT_EQ(kind(progress.front()), "begin");
    EXPECT_EQ(text(progress.front()), "0/40 directories");
    EXPECT_EQ(kind(progress[1]), "report");
    EXPECT_EQ(text(progress[1]), "2/40 directories");
    EXPECT_EQ(kind(progress.back()), "end");
    EXPECT_EQ(text(progress.back()), "40/40 directories read");
    // Steps of two directories: the begin at 0, the 19 reports from 2 to 38, and the end at 40
    // make 21.
    EXPECT_EQ(progress.size(), 21u);
  }
}

TEST(KpathLsp, SettingsComeFromInitializationOptionsAndConfigurationChanges) {
  Tree tree;
  LspClient lsp({}, tree.t.path());
  // Without any path only the current directory is searched.
  ASSERT_TRUE(lsp.start("{}", R"({"kpath":{"path":["base"],"cwd":"home"}})"));
  lsp.request(2, "textDocument/definition", textDocumentAt(tree.uri("home/script.k"), 0, 5));
  EXPECT_EQ(definedIn(lsp.responseTo(2)), tree.uri("base/area.k"));
  // The path is now a string joined by colons, without the "kpath" object around the settings;
  // above it was an array inside one. Both forms have to be understood, and the new path replaces
  // the old one, so lib wins over base.
  lsp.notify("workspace/didChangeConfiguration", R"({"settings":{"path":"lib:base"}})");
  lsp.request(3, "textDocument/definition", textDocumentAt(tree.uri("home/script.k"), 0, 5));
  EXPECT_EQ(definedIn(lsp.responseTo(3)), tree.uri("lib/area.k"));
  // A setting of the wrong type is refused with a message; the path stays.
  lsp.notify("workspace/didChangeConfiguration", R"({"settings":{"path":7}})");
  // A cache is of no use without a root, so this change is refused as well, with a message of its
  // own.
  lsp.notify("workspace/didChangeConfiguration", R"({"settings":{"cache":"x.cache"}})");
  lsp.request(4, "textDocument/definition", textDocumentAt(tree.uri("home/script.k"), 0, 5));
  EXPECT_EQ(definedIn(lsp.responseTo(4)), tree.uri("lib/area.k"));
  std::vector<JsonValue> shown = lsp.seenOf("window/showMessage");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("params")->find("message")->text.find("'path'"), std::string::npos);
  EXPECT_NE(shown[1].find("params")->find("message")->text.find("needs 'root'"), std::string::npos);
  // The tree has only .k files, so with p as the one extension area is no longer found. This shows
  // that the list replaces the earlier extensions instead of adding to them.
  lsp.notify("workspace/didChangeConfiguration", R"({"settings":{"extensions":["p"]}})");
  lsp.request(5, "textDocument/definition", textDocumentAt(tree.uri("home/script.k"), 0, 5));
  EXPECT_EQ(definedIn(lsp.responseTo(5)), "");
  // Bad initializationOptions refuse initialize.
  LspClient refused({}, tree.t.path());
  refused.request(1, "initialize",
                  R"({"capabilities":{},"initializationOptions":{"extensions":[1]}})");
  // initialize is a request, so a bad option becomes its error. A configuration change is a
  // notification and cannot be answered, which is why the refusals above came as
  // window/showMessage.
  EXPECT_EQ(errorCode(refused.responseTo(1)), -32602);
}

TEST(KpathLsp, ADocumentOutsideEveryDirectoryOfThePathIsAClearError) {
  Tree tree;
  tree.t.makeFile("elsewhere/x.k", "area\n");
  LspClient lsp(tree.globals(), tree.t.path());
  ASSERT_TRUE(lsp.start());
  struct Case {
    std::string uri;
    std::string data;
  };
  // One row for each way a URI fails to name a document on the path: a file in a directory that is
  // not searched, a scheme other than file, and a file URI with a host.
  const std::vector<Case> cases = {
      {tree.uri("elsewhere/x.k"), "not in a directory of the path"},
      {"untitled:Untitled-1", "not a file: URI"},
      {"file://server/share/x.k", "another host"},
  };
  int id = 2;
  for (const Case& c : cases) {
    lsp.request(id, "textDocument/definition", textDocumentAt(c.uri, 0, 1));
    JsonValue r = lsp.responseTo(id);
    EXPECT_EQ(errorCode(r), -32602) << c.uri;
    EXPECT_NE(errorData(r).find(c.data), std::string::npos) << errorData(r);
    ++id;
  }
  // The three refusals leave the server as it was: the next request is answered in the usual way.
  lsp.request(id, "textDocument/definition", textDocumentAt(tree.uri("home/script.k"), 0, 5));
  EXPECT_EQ(definedIn(lsp.responseTo(id)), tree.uri("lib/area.k"));
}

TEST(KpathLsp, AFileCreatedOrRemovedOnDiskIsSeenByTheNextAnswer) {
  Tree tree;
  LspClient lsp(tree.globals(), tree.t.path());
  ASSERT_TRUE(lsp.start());
  std::string doc = tree.uri("home/script.k");
  // Character 2 lies inside volume, and 14 is the end of the text, just after the prefix vol that
  // starts at 11.
  lsp.notify("textDocument/didOpen", openParams(doc, "volume(1); vol"));
  lsp.request(2, "textDocument/definition", textDocumentAt(doc, 0, 2));
  EXPECT_EQ(definedIn(lsp.responseTo(2)), "");
  lsp.request(3, "textDocument/completion", textDocumentAt(doc, 0, 14));
  EXPECT_TRUE(completionLabels(lsp.responseTo(3)).empty());
  // Nothing tells the server about the new file. Its creation renews the time stamp of base, which
  // settle() had put an hour back, and the next request has to notice that by itself.
  tree.t.makeFile("base/volume.k");
  lsp.request(4, "textDocument/definition", textDocumentAt(doc, 0, 2));
  EXPECT_EQ(definedIn(lsp.responseTo(4)), tree.uri("base/volume.k"));
  lsp.request(5, "textDocument/completion", textDocumentAt(doc, 0, 14));
  EXPECT_EQ(completionLabels(lsp.responseTo(5)), std::vector<std::string>{"volume"});
  std::filesystem::remove(tree.t / "base/volume.k");
  lsp.request(6, "textDocument/definition", textDocumentAt(doc, 0, 2));
  EXPECT_EQ(definedIn(lsp.responseTo(6)), "");
}

TEST(KpathLsp, CompletionPutsPrivateFunctionsFirstAndStopsAtItsLimit) {
  Tree tree;
  // The names run from f1000 to f1249, all of four digits, so a prefix picks out a known number of
  // them: f1 matches all 250 and f124 matches ten.
  for (int i = 0; i < 250; ++i) tree.t.makeFile("base/f" + std::to_string(1000 + i) + ".k");
  LspClient lsp(tree.globals(), tree.t.path());
  ASSERT_TRUE(lsp.start());
  std::string doc = tree.uri("home/script.k");
  lsp.notify("textDocument/didOpen", openParams(doc, "he\nf1\nf124\ngeo.\nx = geo.d"));
  struct Case {
    long line;
    long character;
    std::vector<std::string> labels;  // empty: only counted
    size_t count;
    bool incomplete;
  };
  // The character is the end of each line, where the cursor would stand. 250 matches for f1 are
  // cut to 200 and marked incomplete, so that the editor asks again as more is typed. helper is
  // private and also in lib, yet appears once. After "geo." and "geo.d" the label is the full name
  // with its package.
  const std::vector<Case> cases = {
      {0, 2, {"helper"}, 1, false},
      {1, 2, {}, 200, true},
      {2,
       4,
       {"f1240", "f1241", "f1242", "f1243", "f1244", "f1245", "f1246", "f1247", "f1248", "f1249"},
       10,
       false},
      {3, 4, {"geo.distance"}, 1, false},
      {4, 9, {"geo.distance"}, 1, false},
  };
  int id = 2;
  for (const Case& c : cases) {
    lsp.request(id, "textDocument/completion", textDocumentAt(doc, c.line, c.character));
    bool incomplete = false;
    std::vector<std::string> labels = completionLabels(lsp.responseTo(id), &incomplete);
    EXPECT_EQ(labels.size(), c.count) << "line " << c.line;
    if (!c.labels.empty()) {
      EXPECT_EQ(labels, c.labels) << "line " << c.line;
    }
    EXPECT_EQ(incomplete, c.incomplete) << "line " << c.line;
    ++id;
  }
}

TEST(KpathLsp, HoverNamesTheWinnerAndEveryShadowedFile) {
  Tree tree;
  LspClient lsp(tree.globals(), tree.t.path());
  ASSERT_TRUE(lsp.start());
  // Columns count UTF-16 units: "é" is one, the emoji two.
  std::string doc = tree.uri("home/script.k");
  // In UTF-16 units the text before area is 1 + 2 + 3, so area starts at 6 and the request at 7
  // falls inside it. Counted in bytes it would start at 9.
  lsp.notify("textDocument/didOpen", openParams(doc, "\xC3\xA9\xF0\x9F\x98\x80 = area(2);"));
  lsp.request(2, "textDocument/hover", textDocumentAt(doc, 0, 7));
  JsonValue hover = lsp.responseTo(2);
  const JsonValue* value = hover.find("result")->find("contents")->find("value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->text, "`area` calls `" + (tree.t / "lib/area.k") +
                             "` (path)\n\nShadowed, in order:\n\n- `" + (tree.t / "base/area.k") +
                             "` (path)");
  const JsonValue* start = hover.find("result")->find("range")->find("start");
  EXPECT_EQ(start->find("character")->text, "6");
  // Character 1 is in the emoji, which is no name; the answer is then a null result and not an
  // error.
  lsp.request(3, "textDocument/hover", textDocumentAt(doc, 0, 1));
  EXPECT_TRUE(lsp.responseTo(3).find("result")->isNull());
}

TEST(KpathLsp, DiagnosticsNameWhatADocumentShadowsOrIsShadowedBy) {
  Tree tree;
  LspClient lsp(tree.globals(), tree.t.path());
  ASSERT_TRUE(lsp.start());
  lsp.notify("textDocument/didOpen", openParams(tree.uri("lib/area.k"), "function a = area(x)\n"));
  lsp.notify("textDocument/didOpen", openParams(tree.uri("base/area.k"), "function a = area(x)\n"));
  lsp.notify("textDocument/didOpen", openParams(tree.uri("base/mean.k"), ""));
  // Diagnostics come as notifications with no answer to wait for. Messages are served in order, so
  // once shutdown is answered, everything published for the opened documents has been received.
  lsp.request(2, "shutdown");
  lsp.responseTo(2);
  std::vector<JsonValue> published = lsp.seenOf("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 3u);
  auto messages = [](const JsonValue& p) {
    std::vector<std::string> out;
    for (const JsonValue& d : p.find("params")->find("diagnostics")->items) {
      out.push_back(d.find("message")->text);
      // 3 is the protocol's severity for information. EXPECT is used since an ASSERT returns
      // without a value and would not compile in a lambda that returns a vector.
      EXPECT_EQ(d.find("severity")->text, "3");
    }
    return out;
  };
  EXPECT_EQ(messages(published[0]),
            std::vector<std::string>{"area shadows " + (tree.t / "base/area.k")});
  EXPECT_EQ(messages(published[1]),
            std::vector<std::string>{"area is shadowed by " + (tree.t / "lib/area.k")});
  // A document with nothing to report still gets a publication, with an empty list.
  EXPECT_TRUE(messages(published[2]).empty());
  // On the first line, to its end.
  const JsonValue& first = published[0].find("params")->find("diagnostics")->items[0];
  EXPECT_EQ(first.find("range")->find("end")->find("line")->text, "0");
  // "function a = area(x)" has 20 characters, and the end of a range is exclusive, so the line
  // break is left out.
  EXPECT_EQ(first.find("range")->find("end")->find("character")->text, "20");
  // Turned off, every open document's diagnostics are cleared.
  LspClient quiet(tree.globals(), tree.t.path());
  ASSERT_TRUE(quiet.start());
  quiet.notify("textDocument/didOpen", openParams(tree.uri("lib/area.k"), "x\n"));
  quiet.notify("workspace/didChangeConfiguration", R"({"settings":{"diagnostics":false}})");
  quiet.request(2, "shutdown");
  quiet.responseTo(2);
  published = quiet.seenOf("textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 2u);
  // The opened text is just "x", yet the message is there: it depends on the name and place of the
  // file, not on its contents.
  EXPECT_EQ(messages(published[0]).size(), 1u);
  EXPECT_TRUE(messages(published[1]).empty());
}

TEST(KpathLsp, WatchersAreRegisteredOnlyForClientsWithRelativePatterns) {
  Tree tree;
  struct Case {
    std::string capabilities;
    bool registers;
  };
  const std::vector<Case> cases = {
      {"{}", false},
      {R"({"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":true}}})", false},
      {R"({"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":true,"relativePatternSupport":true}}})",
       true},
  };
  for (const Case& c : cases) {
    LspClient lsp(tree.globals(), tree.t.path());
    ASSERT_TRUE(lsp.start(c.capabilities));
    // Answering shutdown marks the end of what the server sends on its own, so a missing
    // registration is known to be missing and not just late.
    lsp.request(2, "shutdown");
    lsp.responseTo(2);
    std::vector<JsonValue> asked = lsp.seenOf("client/registerCapability");
    ASSERT_EQ(asked.size(), c.registers ? 1u : 0u) << c.capabilities;
    if (!c.registers) continue;
    const JsonValue& watchers = *asked[0]
                                     .find("params")
                                     ->find("registrations")
                                     ->items[0]
                                     .find("registerOptions")
                                     ->find("watchers");
    // One watcher for each directory searched, the current directory first and then the path in
    // its order: home, lib, base.
    ASSERT_EQ(watchers.items.size(), 3u);
    EXPECT_EQ(watchers.items[0].find("globPattern")->find("baseUri")->text, tree.uri("home"));
    EXPECT_EQ(watchers.items[1].find("globPattern")->find("baseUri")->text, tree.uri("lib"));
  }
}

}  // namespace

namespace {

// The completions and symbols of a server that has kept its path (and its
// name index) through random changes of the tree are those of a server
// started fresh on the same tree. Two files of one name and two extensions in
// one directory must keep the order a fresh read gives them.
TEST(KpathLsp, ALongRunningServerAnswersAsAFreshOneAfterRandomChanges) {
  bxtest::TempDir t;
  namespace fs = std::filesystem;
  const std::vector<std::string> dirs = {"home", "p1", "p2"};
  // The seed files make the three directories exist before the servers start, and home/seed.k is
  // the document asked about.
  for (const std::string& d : dirs) t.makeFile(d + "/seed.k");
  const std::vector<std::string> globals = {"--path", "p1:p2", "--cwd", "home"};
  const std::string doc = uriOf(t / "home/seed.k");
  // Every kind of place the path treats differently: the directory itself, a class, a package, a
  // package in a package, a class in a package and a private directory. The stems Cls and Pc match
  // the two class directories, so files named like their class turn up as well.
  const std::vector<std::string> places = {"",          "@Cls/",     "+pkg/",
                                           "+pkg/+in/", "+pkg/@Pc/", "private/"};
  const std::vector<std::string> stems = {"fa", "fb", "Cls", "Pc", "mid"};
  // The fixed seed repeats the same changes on each run, so a failing round can be met again.
  std::mt19937 random(4242);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  // Makes the prefix the whole text of the document and completes at its end, then searches
  // symbols for it. It uses up two ids, id and id + 1. The ids are part of the returned text, so
  // two servers can be compared only when both are asked with the same id.
  auto ask = [&](LspClient& lsp, int id, const std::string& prefix) {
    lsp.notify("textDocument/didChange",
               "{\"textDocument\":{\"uri\":" + quoted(doc) + ",\"version\":" + std::to_string(id) +
                   "},\"contentChanges\":[{\"text\":" + quoted(prefix) + "}]}");
    lsp.request(id, "textDocument/completion",
                textDocumentAt(doc, 0, static_cast<long>(prefix.size())));
    std::string answer = kpath::compactJson(lsp.responseTo(id));
    lsp.request(id + 1, "workspace/symbol", "{\"query\":" + quoted(prefix) + "}");
    answer += kpath::compactJson(lsp.responseTo(id + 1));
    return answer;
  };
  LspClient kept(globals, t.path());
  ASSERT_TRUE(kept.start());
  kept.notify("textDocument/didOpen", openParams(doc, ""));
  int id = 10;
  for (int round = 0; round < 40; ++round) {
    const std::string& place = places[pick(places.size())];
    std::string file = t / (dirs[pick(dirs.size())] + "/" + place + stems[pick(stems.size())] +
                            (pick(2) == 0 ? ".k" : ".p"));
    // A file that exists is removed and one that does not is created, so the small set of names
    // keeps the tree changing both ways.
    if (fs::exists(file)) {
      fs::remove(file);
    } else if (!place.empty() && pick(5) == 0 && fs::exists(fs::path(file).parent_path())) {
      // Takes away a whole class, package or private directory with all below it. The empty place
      // is excluded above, since its parent is home, p1 or p2 itself, and those have to stay.
      fs::remove_all(fs::path(file).parent_path());
    } else {
      fs::create_directories(fs::path(file).parent_path());
      bxtools::writeFile(file, "");
    }
    // Started after the change, so it reads the tree as it now is. The kept server is told nothing
    // of the change and has to find it on disk.
    LspClient fresh(globals, t.path());
    ASSERT_TRUE(fresh.start());
    fresh.notify("textDocument/didOpen", openParams(doc, ""));
    for (std::string prefix : {"", "f", "pkg.", "pkg.in.", "cls", "mid"}) {
      EXPECT_EQ(ask(kept, id, prefix), ask(fresh, id, prefix))
          << "round " << round << ", prefix '" << prefix << "' after " << file;
      // Two for each of six prefixes, so 12 in a round: the ids run from 10 to 489 and are not
      // used twice on the kept server.
      id += 2;
    }
  }
}

}  // namespace
