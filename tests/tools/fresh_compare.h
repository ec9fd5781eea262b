// Long-running kpath against fresh processes on real directories: a tree
// its tests change, and the same question put to `kpath serve` and to a
// fresh `kpath ... --json` on the same state.
#ifndef BXKPATH_TESTS_TOOLS_FRESH_COMPARE_H
#define BXKPATH_TESTS_TOOLS_FRESH_COMPARE_H

#include <string>
#include <vector>

#include "../../tools/kpath/protocol/json_read.h"
#include "serve_process.h"
#include "support/temp_dir.h"

namespace bxtools {

// A tree every user can enter, whose directories can be dated back.
struct SharedTree {
  bxtest::TempDir t;
  SharedTree();
  // Sets the time stamp of every directory below the tree (the tree
  // itself included, links not followed) seconds back from now.
  void age(int seconds = 2) const;
  // Sets the time stamp of one directory to a whole second.
  void stamp(const std::string& relative, long seconds) const;
  // Removes a file or a directory with its contents, in one step as far as
  // a reader of the tree can tell.
  void remove(const std::string& relative) const;
  void link(const std::string& target, const std::string& relative) const;
  void chmod(const std::string& relative, int mode) const;
};

// One server and the fresh processes to compare it with, with the same
// global options, both run as nobody when asked (a copy of kpath that
// user can reach: tools_support.h).
class ServedAndFresh {
 public:
  ServedAndFresh(const std::vector<std::string>& globals, const std::string& dir,
                 bool asNobody = false);

  // The result of a request, in compact JSON ("error CODE" for an error).
  std::string served(const std::string& method, const std::string& params = "{}");
  // What a fresh kpath GLOBALS COMMAND --json prints, in compact JSON
  // ("exit N" when it fails).
  std::string fresh(const std::vector<std::string>& command);
  // The parsed result of a request.
  kpath::JsonValue result(const std::string& method, const std::string& params = "{}");

  ServeProcess& server() { return server_; }

 private:
  std::vector<std::string> globals_;
  std::string dir_;
  bool asNobody_;
  ServeProcess server_;
  int id_ = 0;
};

}  // namespace bxtools

#endif
