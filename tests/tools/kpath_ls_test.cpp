// kpath ls on real directories: each file once when the current directory
// is also on the path, the methods of a class directory named itself, and
// an error that says where a plain subdirectory lies; and serve's complete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_compare.h"
#include "tools_support.h"

namespace {

// The tests build their own tree of two code directories, tb and lib, and compare whole listings
// against it. A file added here changes those expectations: another private file in tb, say, would
// add a line to the --private cases and names to complete's answers.
struct LsTree {
  bxtools::SharedTree tree;
  LsTree() {
    tree.t.makeFile("tb/f.k");
    tree.t.makeFile("tb/private/p.k");
    tree.t.makeFile("tb/@Shape/Shape.k", "classdef Shape\nend\n");
    tree.t.makeFile("tb/@Shape/draw.k");
    tree.t.makeFile("tb/tests/t.k");
    tree.t.makeFile("lib/g.k");
    tree.t.makeFile("lib/private/q.k");
  }
  const bxtest::TempDir& t() const { return tree.t; }
};

// Working inside one's own toolbox: tb is the current directory and on
// the path. Each file is one line, as which -a gives it.
TEST(KpathLs, TheCurrentDirectoryAlsoOnThePathListsEachFileOnce) {
  LsTree tree;
  struct Case {
    std::vector<std::string> command;
    std::string out;
  };
  // With no directory named, --private covers both path entries, tb first and then lib; naming tb
  // drops lib/private/q.k. tb is reachable twice, as current directory and as path entry, so a
  // listing that failed to merge the two would repeat its lines.
  const std::vector<Case> cases = {
      {{"ls", "--methods"},
       tree.t() / "tb/@Shape/Shape.k\n" + (tree.t() / "tb/@Shape/draw.k") + "\n"},
      {{"ls", "--private"}, tree.t() / "tb/private/p.k\n" + (tree.t() / "lib/private/q.k") + "\n"},
      {{"ls", "--methods", "tb"},
       tree.t() / "tb/@Shape/Shape.k\n" + (tree.t() / "tb/@Shape/draw.k") + "\n"},
      {{"ls", "--private", "tb"}, tree.t() / "tb/private/p.k\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--path", "tb:lib", "--cwd", "tb"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    bxtools::RunResult r = bxtools::runKpath(args, tree.t().path());
    EXPECT_EQ(r.exitCode, 0) << c.command[1];
    EXPECT_EQ(r.out, c.out) << c.command[1];
    EXPECT_EQ(r.err, "") << c.command[1];
  }
}

TEST(KpathLs, MethodsOfAClassDirectoryAreItsMethods) {
  LsTree tree;
  // The current directory is lib here, so the class is reached through the path alone. tb/@Shape
  // is taken from the directory the process starts in, not from --cwd: lib/tb/@Shape does not
  // exist.
  bxtools::RunResult r = bxtools::runKpath(
      {"--path", "tb:lib", "--cwd", "lib", "ls", "--methods", "tb/@Shape"}, tree.t().path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, tree.t() / "tb/@Shape/Shape.k\n" + (tree.t() / "tb/@Shape/draw.k") + "\n");
}

TEST(KpathLs, APlainSubdirectoryNamesTheDirectoryThatHoldsIt) {
  LsTree tree;
  struct Case {
    std::string dir;
    std::string startIn;
    std::string err;
  };
  const std::string holder = tree.t() / "tb";
  // The first two cases reach the same directory from different starting points, so their messages
  // differ only in the argument, repeated as typed, while the holder is given as an absolute path.
  const std::vector<Case> cases = {
      {"tests", "tb",
       "kpath: error: ls: tests: not a directory of the path; it is a plain subdirectory of the "
       "path directory " +
           holder + ", which lists it among its entries: kpath ls " + holder + "\n"},
      {"tb/tests", "",
       "kpath: error: ls: tb/tests: not a directory of the path; it is a plain subdirectory of "
       "the path directory " +
           holder + ", which lists it among its entries: kpath ls " + holder + "\n"},
      // Not a directory at all, or outside the path: as before.
      {"nowhere", "", "kpath: error: ls: nowhere: not a directory of the path\n"},
      {"/", "", "kpath: error: ls: /: not a directory of the path\n"},
  };
  for (const Case& c : cases) {
    // An empty startIn means the root of the tree.
    std::string start = c.startIn.empty() ? tree.t().path() : tree.t() / c.startIn;
    // --path and --cwd are absolute so that only the ls argument depends on where the process
    // starts; a relative tb would mean tb/tb when starting in tb.
    bxtools::RunResult r = bxtools::runKpath(
        {"--path", tree.t() / "tb", "--cwd", tree.t() / "lib", "ls", c.dir}, start);
    EXPECT_EQ(r.exitCode, 1) << c.dir;
    EXPECT_EQ(r.out, "") << c.dir;
    EXPECT_EQ(r.err, c.err) << c.dir;
  }
  // The server's error says the same.
  bxtools::ServedAndFresh serve({"--path", "tb", "--cwd", "lib"}, tree.t().path());
  std::string line =
      serve.server().ask(R"({"jsonrpc":"2.0","id":1,"method":"ls","params":{"dir":"tb/tests"}})");
  // -32001 lies in the range JSON-RPC leaves to servers for their own errors, apart from the
  // -32602 for invalid parameters.
  EXPECT_NE(line.find("\"code\": -32001"), std::string::npos) << line;
  EXPECT_NE(line.find("a plain subdirectory of the path directory " + holder), std::string::npos)
      << line;
}

// complete gives what kpath complete prints; from a directory it adds the
// private functions code there sees.
TEST(KpathServeComplete, GivesTheNamesOfKpathCompleteAndThePrivateOnesOfFrom) {
  LsTree tree;
  // pq is a public name sharing its first letter with the private p, so prefix p tells the two
  // apart: pq alone without from, p and pq from tb.
  tree.tree.t.makeFile("lib/+geo/dist.k");
  tree.tree.t.makeFile("lib/pq.k");
  const std::vector<std::string> globals = {"--path", "tb:lib", "--cwd", "lib"};
  bxtools::ServedAndFresh serve(globals, tree.t().path());
  // The empty prefix is sent to the server as an empty string but left off the command line; both
  // must give the full list. For a prefix nothing matches, both must be empty.
  for (std::string prefix : {"", "p", "geo.", "S", "nothing"}) {
    std::vector<std::string> args = globals;
    args.push_back("complete");
    if (!prefix.empty()) args.push_back(prefix);
    bxtools::RunResult cli = bxtools::runKpath(args, tree.t().path());
    kpath::JsonValue result = serve.result("complete", R"({"prefix":")" + prefix + R"("})");
    std::string names;
    for (const kpath::JsonValue& n : result.find("names")->items) names += n.text + "\n";
    EXPECT_EQ(names, cli.out) << prefix;
    // The reply carries from even when the request has none, as null.
    EXPECT_TRUE(result.find("from")->isNull()) << prefix;
  }
  struct Case {
    std::string params;
    std::string names;
  };
  // Private names come only from the private directory beside from: p for tb, q for lib. From
  // tb/@Shape neither p nor the method draw appears, and a from that does not exist adds nothing
  // rather than failing.
  const std::vector<Case> cases = {
      {R"({"prefix":"p","from":"tb"})", R"(["p", "pq"])"},
      {R"({"prefix":"q","from":"lib"})", R"(["q"])"},
      {R"({"prefix":"","from":"tb/@Shape"})", R"(["Shape", "f", "g", "geo.dist", "pq"])"},
      {R"({"prefix":"p","from":"nowhere"})", R"(["pq"])"},
  };
  for (const Case& c : cases) {
    kpath::JsonValue result = serve.result("complete", c.params);
    EXPECT_EQ(kpath::compactJson(*result.find("names")), c.names) << c.params;
  }
  // The whole reply is compared here: the relative from comes back as an absolute path.
  EXPECT_EQ(serve.served("complete", R"({"prefix":"p","from":"tb"})"),
            R"({"prefix": "p", "from": ")" + (tree.t() / "tb") + R"(", "names": ["p", "pq"]})");
  // A prefix of the wrong type and a request without one are both refused as invalid parameters.
  EXPECT_EQ(serve.served("complete", R"({"prefix":1})"), "error -32602");
  EXPECT_EQ(serve.served("complete", R"({"name":"p"})"), "error -32602");
}

}  // namespace
