// kpath serve on real directories: requests piped into the program, every
// response read back and parsed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../../tools/kpath/protocol/json_read.h"
#include "serve_process.h"
#include "support/temp_dir.h"
#include "tools_support.h"

namespace {

using bxtools::ServeProcess;
using kpath::JsonValue;

// A text that does not parse fails the test but does not stop it: the caller still gets a value
// back, and find() on it may return null. Where going on would mean following a null pointer, the
// tests put an ASSERT between this call and the next find().
JsonValue parsed(const std::string& text) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(kpath::readJson(text, value, error)) << error << " in: " << text;
  return value;
}

// A small tree: a current directory with a private function, two path
// directories that share names, a class and a package.
struct Tree {
  // The server and the command line both run with this directory as their working directory, so
  // lib, base and home in their arguments resolve against it. The tests declare the Tree before
  // the ServeProcess, so the server is stopped before the tree is destroyed.
  bxtest::TempDir t;
  // The overlaps matter to the cases below: area is in lib and twice in base (.k and .p), and
  // helper is a private function of home as well as a file in lib. Adding a file here can change
  // the expected winners and lists.
  Tree() {
    t.makeFile("home/script.k");
    t.makeFile("home/private/helper.k");
    t.makeFile("lib/area.k");
    t.makeFile("lib/helper.k");
    t.makeFile("lib/@Shape/Shape.k", "classdef Shape\nend\n");
    t.makeFile("lib/@Shape/draw.k");
    t.makeFile("lib/+geo/distance.k");
    t.makeFile("lib/+geo/@Point/Point.k", "classdef Point\nend\n");
    t.makeFile("base/area.k");
    t.makeFile("base/area.p");
    t.makeFile("base/private/check.k");
    // Directories changed within the last two seconds are read again at
    // every refresh until their time stamps settle; an hour back they are
    // read only when they change.
    namespace fs = std::filesystem;
    // This has to come after the last makeFile, because creating an entry sets its directory's
    // time stamp to now.
    auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The walk visits what lies below the root and not the root itself, which is neither on the
    // path nor the current directory. Setting a directory's stamp leaves its parent's stamp alone,
    // so the order of the walk does not matter.
    for (const auto& entry : fs::recursive_directory_iterator(t.path())) {
      if (entry.is_directory()) fs::last_write_time(entry.path(), past);
    }
  }
  // lib comes before base, so area resolves to lib/area.k. home is the current directory without
  // being on the path.
  std::vector<std::string> globals() const { return {"--path", "lib:base", "--cwd", "home"}; }
};

// Puts each question to one long-lived server and to a new kpath process with --json, then
// compares the answers. The server is kept for the whole list, so an answer that depended on the
// questions before it would show up as a difference.
TEST(KpathServe, EachResultIsTheObjectTheCommandPrintsWithJson) {
  Tree tree;
  struct Case {
    std::string method;
    std::string params;
    std::vector<std::string> command;  // the same question on the command line
  };
  // Names that nothing defines (nosuch, Nothing) are in the list too: they must come back as a
  // result and not as an error, since the loop asserts a result for every case.
  const std::vector<Case> cases = {
      {"which", R"({"name":"area","all":true})", {"which", "-a", "area"}},
      {"which", R"({"name":"area"})", {"which", "area"}},
      {"which",
       R"({"name":"helper","all":true,"from":"lib"})",
       {"which", "-a", "helper", "--from", "lib"}},
      {"which", R"({"name":"geo.distance"})", {"which", "geo.distance"}},
      {"which", R"({"name":"geo.Point","all":true})", {"which", "-a", "geo.Point"}},
      {"which", R"({"name":"script","all":true})", {"which", "-a", "script"}},
      {"which", R"({"name":"nosuch","all":true})", {"which", "-a", "nosuch"}},
      {"class", R"({"name":"Shape"})", {"class", "Shape"}},
      {"class", R"({"name":"Nothing"})", {"class", "Nothing"}},
      {"shadows", "{}", {"shadows"}},
      {"ls", R"({"dir":"lib"})", {"ls", "lib"}},
      {"ls", "{}", {"ls"}},
      {"ls", R"({"methods":true})", {"ls", "--methods"}},
      {"ls", R"({"private":true,"dir":"base"})", {"ls", "--private", "base"}},
      {"path", "{}", {"path"}},
  };
  // The current directory off the path, and on it too (a file reached both
  // ways is one candidate).
  for (const std::vector<std::string>& globals :
       {tree.globals(), std::vector<std::string>{"--path", "home:lib:base", "--cwd", "home"}}) {
    ServeProcess server(globals, tree.t.path());
    int id = 0;
    for (const Case& c : cases) {
      ++id;
      // params is pasted in as it stands, so each case must hold valid JSON. The first request
      // reads {"jsonrpc":"2.0","id":1,"method":"which","params":{"name":"area","all":true}}.
      std::string response =
          server.ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" +
                     c.method + R"(","params":)" + c.params + "}");
      JsonValue r = parsed(response);
      ASSERT_TRUE(r.isObject()) << response;
      ASSERT_NE(r.find("result"), nullptr) << response;
      EXPECT_EQ(r.find("jsonrpc")->text, "2.0");
      EXPECT_EQ(r.find("id")->text, std::to_string(id));
      // Here the globals go before the command word, whereas ServeProcess puts them after serve;
      // both placings must mean the same.
      std::vector<std::string> args = globals;
      args.insert(args.end(), c.command.begin(), c.command.end());
      args.push_back("--json");
      bxtools::RunResult cli = bxtools::runKpath(args, tree.t.path());
      // The command prints it indented; on the protocol's one line it is the
      // same text in the compact form, byte for byte.
      EXPECT_EQ(kpath::compactJson(*r.find("result")), kpath::compactJson(parsed(cli.out)))
          << globals[1] << ": " << c.method << " " << c.params;
      // Parsing hides differences in spacing, so the raw line is compared as well. The searched
      // text, "result": with its space, is 10 characters long; what follows is the result and the
      // closing brace of the response, hence the added "}". This holds only while result is the
      // last member.
      std::string result = response.substr(response.find("\"result\": ") + 10);
      EXPECT_EQ(result, kpath::compactJson(parsed(cli.out)) + "}")
          << globals[1] << ": " << c.method << " " << c.params;
    }
    // wait() closes the server's input first, so 0 means that it ended by itself; an end by a
    // signal would give 128 or more.
    EXPECT_EQ(server.wait(), 0);
  }
}

TEST(KpathServe, ErrorsGetTheStandardCodesAndTheLoopGoesOn) {
  Tree tree;
  struct Case {
    std::string request;
    int code;
    std::string id;  // as echoed
  };
  // The codes go by how far a request gets: not readable as JSON (-32700), not a valid request
  // (-32600), unknown method (-32601), bad params (-32602), a directory that cannot be listed
  // (-32001). A repeated id makes the line unreadable, so neither 1 nor 2 is echoed, and an id
  // that is an array is answered with null. An empty batch gets a single error object, not an
  // array. Method names are matched with their case: Which is unknown.
  const std::vector<Case> cases = {
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"which\"", -32700, "null"},
      {"which area", -32700, "null"},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"id\":2,\"method\":\"path\"}", -32700, "null"},
      {"\"just a string\"", -32600, "null"},
      {"[]", -32600, "null"},
      {R"({"id":2,"method":"path"})", -32600, "2"},
      {R"({"jsonrpc":"1.0","id":3,"method":"path"})", -32600, "3"},
      {R"({"jsonrpc":"2.0","id":4,"method":7})", -32600, "4"},
      {R"({"jsonrpc":"2.0","id":[5],"method":"path"})", -32600, "null"},
      {R"({"jsonrpc":"2.0","id":"six","method":"frob"})", -32601, "\"six\""},
      {R"({"jsonrpc":"2.0","id":7,"method":"Which","params":{"name":"area"}})", -32601, "7"},
      {R"({"jsonrpc":"2.0","id":8,"method":"which"})", -32602, "8"},
      {R"({"jsonrpc":"2.0","id":9,"method":"which","params":{"name":""}})", -32602, "9"},
      {R"({"jsonrpc":"2.0","id":10,"method":"which","params":{"name":3}})", -32602, "10"},
      {R"({"jsonrpc":"2.0","id":11,"method":"which","params":{"name":"a","all":"yes"}})", -32602,
       "11"},
      {R"({"jsonrpc":"2.0","id":12,"method":"which","params":{"name":"a","a":true}})", -32602,
       "12"},
      {R"({"jsonrpc":"2.0","id":13,"method":"which","params":["area"]})", -32602, "13"},
      {R"({"jsonrpc":"2.0","id":14,"method":"which","params":{"name":"a\u0000b"}})", -32602, "14"},
      {R"({"jsonrpc":"2.0","id":15,"method":"path","params":{"all":true}})", -32602, "15"},
      {R"({"jsonrpc":"2.0","id":16,"method":"ls","params":{"methods":true,"private":true}})",
       -32602, "16"},
      {R"({"jsonrpc":"2.0","id":1.5e3,"method":"ls","params":{"dir":"nowhere"}})", -32001, "1.5e3"},
  };
  ServeProcess server(tree.globals(), tree.t.path());
  for (const Case& c : cases) {
    std::string response = server.ask(c.request);
    JsonValue r = parsed(response);
    ASSERT_TRUE(r.isObject()) << c.request << " -> " << response;
    // A response carries either a result or an error, not both.
    EXPECT_EQ(r.find("result"), nullptr) << c.request;
    const JsonValue* error = r.find("error");
    ASSERT_NE(error, nullptr) << c.request << " -> " << response;
    ASSERT_NE(error->find("code"), nullptr) << response;
    EXPECT_EQ(error->find("code")->text, std::to_string(c.code)) << c.request;
    ASSERT_NE(error->find("message"), nullptr) << response;
    EXPECT_TRUE(error->find("message")->isString());
    // The id is compared in its JSON form: "six" keeps its quotes, and 1.5e3 must come back
    // spelled that way, not as 1500.
    EXPECT_EQ(kpath::compactJson(*r.find("id")), c.id) << c.request;
  }
  // Still serving after every error.
  JsonValue ok = parsed(server.ask(R"({"jsonrpc":"2.0","id":"last","method":"which",)"
                                   R"("params":{"name":"area"}})"));
  ASSERT_NE(ok.find("result"), nullptr);
  EXPECT_EQ(ok.find("result")->find("file")->text, tree.t / "lib/area.k");
  EXPECT_EQ(server.wait(), 0);
}

// Silence is checked indirectly: a response to one of the early lines would be read as the answer
// to the batch and fail the array check.
TEST(KpathServe, NotificationsAndBlankLinesGetNoResponse) {
  Tree tree;
  ServeProcess server(tree.globals(), tree.t.path());
  server.send("{\"jsonrpc\":\"2.0\",\"method\":\"which\",\"params\":{\"name\":\"area\"}}\n");
  // Without an id even an unknown method, or bad params as in the next line, goes unanswered.
  server.send("{\"jsonrpc\":\"2.0\",\"method\":\"frob\"}\n");
  server.send("{\"jsonrpc\":\"2.0\",\"method\":\"which\",\"params\":{\"bad\":1}}\n");
  server.send("\n   \n");
  // A batch answers its requests in order, in one array, and leaves out
  // its notifications.
  std::string batch =
      server.ask(R"([{"jsonrpc":"2.0","id":1,"method":"class","params":{"name":"Shape"}},)"
                 R"({"jsonrpc":"2.0","method":"path"},)"
                 R"({"jsonrpc":"2.0","id":2,"method":"frob"}])");
  JsonValue b = parsed(batch);
  ASSERT_TRUE(b.isArray()) << batch;
  // Three members went in and the middle one has no id, so items[1] answers id 2.
  ASSERT_EQ(b.items.size(), 2u) << batch;
  EXPECT_EQ(b.items[0].find("id")->text, "1");
  EXPECT_EQ(b.items[0].find("result")->find("file")->text, tree.t / "lib/@Shape/Shape.k");
  EXPECT_EQ(b.items[1].find("error")->find("code")->text, "-32601");
  // A batch of notifications alone yields no line at all, not even an empty array; otherwise the
  // next line read would not have the id "end". The newline is a separate literal because a raw
  // string would send a backslash and an n.
  server.send(R"([{"jsonrpc":"2.0","method":"path"}])"
              "\n");
  // The last line has no newline; it is answered all the same.
  server.send(R"({"jsonrpc":"2.0","id":"end","method":"path"})");
  // Closing the input is what ends the unfinished line, so it must come before the read. ask()
  // would not do here, as it adds a newline.
  server.closeInput();
  JsonValue last = parsed(server.nextLine());
  EXPECT_EQ(last.find("id")->text, "end");
  EXPECT_EQ(server.nextLine(), "") << "nothing more";
  EXPECT_EQ(server.wait(), 0);
  // errors() reads until the pipe closes, so it is called after wait().
  EXPECT_EQ(server.errors(), "");
}

TEST(KpathServe, TheEndOfInputEndsItWithExitZero) {
  Tree tree;
  ServeProcess server(tree.globals(), tree.t.path());
  server.closeInput();
  EXPECT_EQ(server.nextLine(), "");
  EXPECT_EQ(server.wait(), 0);
  EXPECT_EQ(server.errors(), "");
}

TEST(KpathServe, AClientThatGoesAwayEndsItWithOneErrorAndExitOne) {
  Tree tree;
  ServeProcess server(tree.globals(), tree.t.path());
  // The reading end is closed before the request goes out; otherwise the response could land in
  // the pipe's buffer and the write would succeed.
  server.closeOutput();
  server.send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"path\"}\n");
  // Exit 1 shows that the program handled the failed write itself: death by SIGPIPE would come out
  // of wait() as 128 + 13 = 141.
  EXPECT_EQ(server.wait(), 1);
  EXPECT_EQ(server.errors(), "kpath: error: cannot write the output: Broken pipe\n");
}

TEST(KpathServe, ABadStartIsAUsageErrorBeforeAnyRequest) {
  Tree tree;
  // No request is sent to either server: the arguments alone must end it with status 2.
  ServeProcess unknownCwd({"--path", "lib", "--cwd", "nowhere"}, tree.t.path());
  EXPECT_EQ(unknownCwd.wait(), 2);
  EXPECT_NE(unknownCwd.errors().find("--cwd nowhere"), std::string::npos);
  ServeProcess operand({"extra"}, tree.t.path());
  EXPECT_EQ(operand.wait(), 2);
  EXPECT_EQ(operand.errors(),
            "kpath: error: serve: unexpected argument 'extra' (see kpath help serve)\n");
}

TEST(KpathServe, AFileAddedBetweenTwoRequestsIsFoundAfterTheRefresh) {
  Tree tree;
  ServeProcess server(tree.globals(), tree.t.path());
  const std::string which =
      R"({"jsonrpc":"2.0","id":1,"method":"which","params":{"name":"fresh"}})";
  JsonValue before = parsed(server.ask(which));
  ASSERT_NE(before.find("result"), nullptr);
  // A name not found is a result whose file is null, not an error.
  EXPECT_TRUE(before.find("result")->find("file")->isNull());
  // Besides showing that a settled tree causes no reloads, this answer sets the starting point for
  // the changes that the later refresh reports.
  JsonValue quiet = parsed(server.ask(R"({"jsonrpc":"2.0","id":2,"method":"refresh"})"));
  EXPECT_EQ(kpath::compactJson(*quiet.find("result")),
            R"({"directories": 3, "reloaded": [], "added": [], "removed": []})");

  tree.t.makeFile("base/fresh.k");
  tree.t.makeFile("lib/@Newer/Newer.k", "classdef Newer\nend\n");
  // The same request is sent again with no refresh request in between, so which has to notice the
  // new file by itself.
  JsonValue after = parsed(server.ask(which));
  EXPECT_EQ(after.find("result")->find("file")->text, tree.t / "base/fresh.k");
  JsonValue cls =
      parsed(server.ask(R"({"jsonrpc":"2.0","id":3,"method":"class","params":{"name":"Newer"}})"));
  EXPECT_EQ(cls.find("result")->find("file")->text, tree.t / "lib/@Newer/Newer.k");

  // refresh tells what was read again or appeared since it last answered.
  ASSERT_EQ(system(("rm -r '" + (tree.t / "lib/@Shape") + "'").c_str()), 0);
  // The report covers everything since request 2, including what the which and class requests had
  // already picked up: lib/@Newer is still listed as added although class has found it.
  JsonValue changes = parsed(server.ask(R"({"jsonrpc":"2.0","id":4,"method":"refresh"})"));
  const JsonValue* result = changes.find("result");
  ASSERT_NE(result, nullptr);
  std::string reloaded = kpath::compactJson(*result->find("reloaded"));
  // The quotes make the search match a whole path, so lib/@Newer cannot pass for lib.
  EXPECT_NE(reloaded.find("\"" + (tree.t / "base") + "\""), std::string::npos) << reloaded;
  EXPECT_NE(reloaded.find("\"" + (tree.t / "lib") + "\""), std::string::npos) << reloaded;
  EXPECT_EQ(kpath::compactJson(*result->find("added")), "[\"" + (tree.t / "lib/@Newer") + "\"]");
  EXPECT_EQ(kpath::compactJson(*result->find("removed")), "[\"" + (tree.t / "lib/@Shape") + "\"]");
  JsonValue gone =
      parsed(server.ask(R"({"jsonrpc":"2.0","id":5,"method":"class","params":{"name":"Shape"}})"));
  EXPECT_TRUE(gone.find("result")->find("file")->isNull());
  EXPECT_EQ(server.wait(), 0);
}

TEST(KpathServe, ALineBeyondTheLimitIsRefusedAndTheNextOneAnswered) {
  Tree tree;
  ServeProcess server(tree.globals(), tree.t.path());
  // 2 << 20 is 2,097,152 letters, twice the limit of 1 MiB. send() writes the whole line before
  // anything is read back, so the server has to go on reading a line that it will refuse.
  std::string huge = R"({"jsonrpc":"2.0","id":1,"method":"which","params":{"name":")" +
                     std::string(2 << 20, 'a') + "\"}}";
  JsonValue refused = parsed(server.ask(huge));
  ASSERT_NE(refused.find("error"), nullptr);
  EXPECT_EQ(refused.find("error")->find("code")->text, "-32600");
  // The line does carry id 1, but a refused line is answered with a null id.
  EXPECT_TRUE(refused.find("id")->isNull());
  // The rest of the long line must be dropped up to its newline; a leftover piece would be
  // answered as a line of its own and be read here in place of id 2.
  JsonValue next = parsed(server.ask(R"({"jsonrpc":"2.0","id":2,"method":"path"})"));
  EXPECT_EQ(next.find("id")->text, "2");
  EXPECT_NE(next.find("result"), nullptr);
  EXPECT_EQ(server.wait(), 0);
}

}  // namespace
