/*
 * Lets a test put the same question to a long-running server and to a newly started program, and
 * compare the answers as text. SharedTree changes the files between questions and sets directory
 * times, while ServedAndFresh keeps one server for its lifetime and runs a new process for each
 * fresh answer. Both sides are reduced to compact JSON, except that a string result from the
 * server is given bare and failures become short texts.
 */
#include "fresh_compare.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace bxtools {

namespace fs = std::filesystem;

// mkdtemp gives access to the owner alone; 0755 lets a program run as another user read the
// directory.
SharedTree::SharedTree() { ::chmod(t.path().c_str(), 0755); }

namespace {

void setStamp(const std::string& name, long seconds) {
  // Sets access and modification time alike, to a whole second; a symbolic link is stamped itself,
  // not its target.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

// Quotes a word for sh.
std::string quoted(const std::string& word) {
  std::string out = "'";
  // A quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Sets the root and every real directory below it back by the given seconds; files and links keep
// their times.
void SharedTree::age(int seconds) const {
  long then = static_cast<long>(time(nullptr)) - seconds;
  setStamp(t.path(), then);
  for (const auto& entry : fs::recursive_directory_iterator(t.path())) {
    if (entry.is_directory() && !entry.is_symlink()) setStamp(entry.path().string(), then);
  }
}

void SharedTree::stamp(const std::string& relative, long seconds) const {
  setStamp(t / relative, seconds);
}

void SharedTree::remove(const std::string& relative) const {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone is still removed.
  if (!fs::exists(fs::symlink_status(t / relative, error))) return;
  // Moved out of the tree first, so that no refresh sees it half deleted.
  static int removals = 0;
  // The new name lies beside the tree, and the counter keeps it different for each removal in this
  // process.
  std::string away = t.path() + "/../" + fs::path(t.path()).filename().string() + ".gone" +
                     std::to_string(++removals);
  EXPECT_EQ(rename((t / relative).c_str(), away.c_str()), 0) << relative;
  fs::remove_all(away, error);
  EXPECT_FALSE(error) << relative;
}

void SharedTree::link(const std::string& target, const std::string& relative) const {
  EXPECT_EQ(symlink(target.c_str(), (t / relative).c_str()), 0) << relative;
}

void SharedTree::chmod(const std::string& relative, int mode) const {
  EXPECT_EQ(::chmod((t / relative).c_str(), static_cast<mode_t>(mode)), 0) << relative;
}

ServedAndFresh::ServedAndFresh(const std::vector<std::string>& globals, const std::string& dir,
                               bool asNobody)
    : globals_(globals),
      dir_(dir),
      asNobody_(asNobody),
      server_(globals, dir,
              asNobody ? programAsNobody(kpathProgram()) : std::vector<std::string>()) {}

// params must already be JSON text, as it is pasted into the request. An answer without a result
// becomes a string made of "error " and its code, or "?" without one.
kpath::JsonValue ServedAndFresh::result(const std::string& method, const std::string& params) {
  std::string response = server_.ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id_) +
                                     R"(,"method":")" + method + R"(","params":)" + params + "}");
  kpath::JsonValue value;
  std::string error;
  EXPECT_TRUE(kpath::readJson(response, value, error)) << error << " in: " << response;
  const kpath::JsonValue* r = value.find("result");
  if (r == nullptr) {
    const kpath::JsonValue* e = value.find("error");
    kpath::JsonValue text;
    text.type = kpath::JsonValue::Type::String;
    text.text = "error " + (e != nullptr && e->find("code") ? e->find("code")->text : "?");
    return text;
  }
  return *r;
}

std::string ServedAndFresh::served(const std::string& method, const std::string& params) {
  kpath::JsonValue r = result(method, params);
  return r.isString() ? r.text : kpath::compactJson(r);
}

// Uses the same globals and directory as the server, so that only the process's age differs. A
// non-zero exit gives its status instead of the output.
std::string ServedAndFresh::fresh(const std::vector<std::string>& command) {
  std::vector<std::string> args = globals_;
  args.insert(args.end(), command.begin(), command.end());
  args.push_back("--json");
  RunResult run;
  if (asNobody_) {
    std::string script = kpathAsNobody();
    // Each argument is quoted because this branch goes through a shell; the other passes them as a
    // list.
    for (const std::string& a : args) script += " " + quoted(a);
    run = runShell(script, dir_);
  } else {
    run = runKpath(args, dir_);
  }
  if (run.exitCode != 0) return "exit " + std::to_string(run.exitCode);
  kpath::JsonValue value;
  std::string error;
  EXPECT_TRUE(kpath::readJson(run.out, value, error)) << error << " in: " << run.out;
  return kpath::compactJson(value);
}

}  // namespace bxtools
