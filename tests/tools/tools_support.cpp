/*
 * Starts child processes for the tests and turns directory listings, searches, events and messages
 * into plain containers that a test can compare. Both runKpath and runShell go through runProgram,
 * which forks, drains the two output pipes and then reaps the child. Runs as another user build on
 * one process-wide ReachableDir: the program is copied there first, and the command words are then
 * put together around the copy. Events and messages arrive through callbacks without a context
 * argument, so they gather in function-local static lists that tests reach by reference.
 */
#include "tools_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace bxtools {

namespace {

std::string environment(const char* name) {
  const char* value = getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// The build directory: from the environment, else two levels above this
// test program (<build>/tests/bxkpath_tools_tests).
std::string binaryDir() {
  std::string dir = environment("BXKPATH_BINARY_DIR");
  if (!dir.empty()) return dir;
  char exe[4096];
  // readlink writes no terminating null, so the length it returns is what bounds the string below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  dir.assign(exe, static_cast<size_t>(n));
  // Each pass cuts the last component: /b/tests/bxkpath_tools_tests becomes /b/tests, then /b.
  for (int up = 0; up < 2; ++up) dir.erase(dir.rfind('/'));
  return dir;
}

std::string kpathProgram() { return binaryDir() + "/tools/kpath/kpath"; }

std::string demoTree() {
  std::string tree = environment("BXKPATH_SOURCE_DIR") + "/examples/demo-tree";
  char resolved[4096];
  // Tests compare file names as strings, so symbolic links and dot components are resolved here. A
  // tree that cannot be resolved is returned as spelled.
  return realpath(tree.c_str(), resolved) != nullptr ? resolved : tree;
}

namespace {

// Runs program with argv in dir, with KPATH unset and env set, and collects
// its output.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::map<std::string, std::string>& env) {
  // A run that never starts keeps the default exitCode of -1, which no finished child can give.
  RunResult result;
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    // After dup2 the child needs just descriptors 1 and 2. Left open, the extra write ends would
    // pass to the new program and could hold back end of file in the parent.
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    // _exit skips the exit handlers and static destructors. With exit, the forked child would run
    // the destructor of ReachableDir and delete copies the parent still uses.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    // Unset first, so that a KPATH given in env survives and one inherited from the test's own
    // environment does not.
    unsetenv("KPATH");
    for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
    // The pointers borrow from program and args, which stay alive until execv replaces the
    // process. The list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent has to drop its write ends: while it held them, read would never report end of file
  // and the loop below would not finish.
  close(out[1]);
  close(err[1]);
  // Both pipes are watched together. Reading one to its end first could deadlock, with the child
  // blocked on the other pipe once that is full.
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // revents is tested as a whole because a hangup may arrive as POLLHUP without POLLIN, and
      // the read that follows is what finds the end of file.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll ignores entries with a negative descriptor, so a finished pipe drops out while the
        // other goes on.
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  // Reaping comes after the draining, since a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  // A child ended by a signal is reported the way a shell does it: signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult runKpath(const std::vector<std::string>& args, const std::string& dir,
                   const std::map<std::string, std::string>& env) {
  std::string program = kpathProgram();
  // Checked up front so that an unbuilt program fails with its name, and not as a bare exit status
  // of 127 from the child.
  if (access(program.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "kpath is not built at " << program;
    return RunResult();
  }
  return runProgram(program, args, dir, env);
}

RunResult runShell(const std::string& script, const std::string& dir) {
  // The script sees the program as the lower-case variable kpath, which is distinct from the KPATH
  // that runProgram unsets.
  return runProgram("/bin/sh", {"-c", script}, dir, {{"kpath", kpathProgram()}});
}

// The trailing space lets a caller append the command directly.
std::string asNobody() { return "setpriv --reuid=nobody --regid=nogroup --clear-groups "; }

namespace {

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, which is written by closing, escaping and reopening: a'b becomes 'a'\''b'.
std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool copyFile(const std::string& from, const std::string& to, mode_t mode) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  // Closing before the test below flushes the buffer, so a failed last write shows in the state of
  // out.
  out.close();
  // chmod sets the exact mode, whatever the umask left on the new file.
  return in && out && chmod(to.c_str(), mode) == 0;
}

// The directory of the copies: made on first use under $TMPDIR (or /tmp)
// with mode 0755, removed with its contents when the process ends.
class ReachableDir {
 public:
  // On failure path_ stays empty, and the other methods take that as having no directory.
  ReachableDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/bxkpath-bin-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp creates the directory with mode 0700, and chmod opens it so that nobody can enter.
    if (mkdtemp(name.data()) == nullptr || chmod(name.data(), 0755) != 0) return;
    path_ = name.data();
  }
  ~ReachableDir() {
    if (!path_.empty()) system(("rm -rf " + shellQuoted(path_)).c_str());
  }
  const std::string& path() const { return path_; }
  // Copies program and the libraries of the build tree it loads (as ldd
  // names them) unless done before.
  std::string copy(const std::string& program) {
    // Without a directory the caller gets the original name back.
    if (path_.empty()) return program;
    // The last component names the copy, so programs with the same base name share one target.
    std::string target = path_ + program.substr(program.rfind('/'));
    // The program is copied after its libraries, so a target found here means that the library
    // pass has already run.
    if (access(target.c_str(), X_OK) == 0) return target;
    // The closing slash keeps the prefix test to whole components: /b/ does not match /b2/libk.so.
    std::string build = binaryDir() + "/";
    FILE* ldd = popen(("ldd " + shellQuoted(program) + " 2>/dev/null").c_str(), "r");
    char line[4096];
    while (ldd != nullptr && fgets(line, sizeof line, ldd) != nullptr) {
      // "\tlibname.so.1 => /path/libname.so.1 (0x...)"
      std::string text = line;
      size_t arrow = text.find(" => ");
      size_t open = text.rfind(" (");
      // Skips lines without both marks, such as an unresolved library, which ldd prints as "=> not
      // found" with no address.
      if (arrow == std::string::npos || open == std::string::npos || open < arrow) continue;
      std::string soname = text.substr(0, arrow);
      soname.erase(0, soname.find_first_not_of(" \t"));
      // For "\tlibk.so.1 => /b/libk.so.1 (0x7f)" arrow is 10 and open is 26, so the name starts at
      // 14 and is 26 - 10 - 4 = 12 characters long.
      std::string library = text.substr(arrow + 4, open - arrow - 4);
      if (library.compare(0, build.size(), build) != 0) continue;
      // The copy takes the name left of the arrow, because that is the name the loader looks for
      // in LD_LIBRARY_PATH.
      if (!copyFile(library, path_ + "/" + soname, 0755))
        ADD_FAILURE() << "cannot copy " << library;
    }
    if (ldd != nullptr) pclose(ldd);
    if (!copyFile(program, target, 0755)) ADD_FAILURE() << "cannot copy " << program;
    return target;
  }

 private:
  std::string path_;
};

// The static local is built at the first call and destroyed at normal process exit, so a test
// program that never asks for a copy makes no directory.
ReachableDir& reachableDir() {
  static ReachableDir dir;
  return dir;
}

}  // namespace

std::string reachableCopy(const std::string& program) { return reachableDir().copy(program); }

std::string reachableLibraries() { return reachableDir().path(); }

std::vector<std::string> programAsNobody(const std::string& program) {
  // The copying comes first, so that the directory named in LD_LIBRARY_PATH is already filled.
  std::string copy = reachableCopy(program);
  // env stands after setpriv so that the variable reaches the copy and not setpriv itself. The
  // copy is the last word, and callers append its arguments.
  return {"setpriv",
          "--reuid=nobody",
          "--regid=nogroup",
          "--clear-groups",
          "env",
          "LD_LIBRARY_PATH=" + reachableLibraries(),
          copy};
}

// Each word is quoted separately, so a space in the path of the copy does not split it when a
// shell reads the prefix.
std::string kpathAsNobody() {
  std::string prefix;
  for (const std::string& word : programAsNobody(kpathProgram())) {
    prefix += (prefix.empty() ? "" : " ") + shellQuoted(word);
  }
  return prefix;
}

// The checks build on each other: root is needed for setpriv, setpriv for the run, and the
// directory for the copy. The last one really starts the copy as nobody, which also catches a
// parent directory closed to that user.
std::string unprivilegedRunsUnavailable() {
  if (geteuid() != 0) return "needs root to run kpath as another user";
  if (system((asNobody() + "true 2>/dev/null").c_str()) != 0) {
    return "setpriv (util-linux) cannot drop to the user nobody here";
  }
  if (reachableLibraries().empty()) return "cannot make a directory for copies of the programs";
  if (system((kpathAsNobody() + " --version >/dev/null 2>&1").c_str()) != 0) {
    return "nobody cannot run the copy of kpath in " + reachableLibraries() +
           " (is $TMPDIR closed to other users?)";
  }
  return "";
}

// Runs all the probes again at each call; the copies alone are reused.
bool canDropPrivileges() { return unprivilegedRunsUnavailable().empty(); }

std::vector<Listed> listDirectory(const std::string& dir, bool* hadAttributes) {
  std::vector<Listed> entries;
  unsigned short* attributes = nullptr;
  char* names = kpPosixReadDirectory(kpPath(), dir.c_str(), &attributes);
  // Set before the early return, so the caller's flag is written for a failed read too.
  if (hadAttributes != nullptr) *hadAttributes = attributes != nullptr;
  if (names == nullptr) return entries;
  size_t i = 0;
  // names holds strings back to back and ends with an empty one: "a\0bc\0\0" gives a with
  // attributes[0] and bc with attributes[1].
  for (const char* p = names; *p != '\0'; p += strlen(p) + 1, ++i) {
    entries.push_back(
        Listed{p, attributes != nullptr ? attributes[i] : static_cast<unsigned short>(0)});
  }
  // The listing belongs to the caller. free accepts the null pointer of a listing without
  // attributes.
  free(names);
  free(attributes);
  return entries;
}

// Nothing here empties the list; a test that needs a fresh start clears it through the reference.
std::vector<Event>& recordedEvents() {
  static std::vector<Event> events;
  return events;
}

void recordEvent(kpEventType event, kpDir dir) {
  char name[KP_FULL_NAME_BUFFER_SIZE];
  // An event whose directory is of type kpDirNone is recorded with this empty name.
  name[0] = '\0';
  if (kpGetDirType(dir) != kpDirNone) kpGetDirName(dir, name);
  recordedEvents().push_back(Event{event, name});
}

std::vector<std::string> eventsOf(kpEventType event) {
  std::vector<std::string> dirs;
  for (const Event& e : recordedEvents()) {
    if (e.event == event) dirs.push_back(e.dir);
  }
  return dirs;
}

std::vector<std::string> allVisible(kpPath path, const std::string& name, const std::string& dir) {
  static const char* extensions[] = {"k", "p", nullptr};
  std::vector<std::string> files;
  std::string scope = dir;
  // An empty dir means the current directory as path knows it, which need not be that of the
  // process. If it cannot be had, scope stays empty.
  if (scope.empty()) {
    char cwd[KP_FULL_NAME_BUFFER_SIZE];
    if (kpGetCWDName(path, cwd, sizeof cwd) != nullptr) scope = cwd;
  }
  kpSearch* search =
      kpCreateDirnameVisibleSearch(path, scope.c_str(), name.c_str(), extensions, kpCheckReadable);
  if (search == nullptr) return files;
  char buffer[KP_FULL_NAME_BUFFER_SIZE];
  kpDir where;
  while (kpFindNextFile(search, &where, buffer) != 0) files.push_back(buffer);
  kpDestroySearch(&search);
  return files;
}

// Runs the whole search and keeps its first result, so the two functions cannot disagree on the
// order.
std::string firstVisible(kpPath path, const std::string& name, const std::string& dir) {
  std::vector<std::string> files = allVisible(path, name, dir);
  return files.empty() ? std::string() : files[0];
}

std::vector<std::string>& collectedMessages() {
  static std::vector<std::string> messages;
  return messages;
}

namespace {
void collectError(const char* text) {
  collectedMessages().push_back(std::string("error: ") + text);
}
void collectWarning(const char* text) {
  collectedMessages().push_back(std::string("warning: ") + text);
}
void collectInfo(const char* text) { collectedMessages().push_back(std::string("info: ") + text); }
}  // namespace

// ASSERT_TRUE needs a function returning void, and its failure leaves this function but not the
// test that called it.
void installAdapter() {
  kpPosixHostOptions options = {"test", nullptr, collectError, collectWarning, collectInfo, true};
  ASSERT_TRUE(kpPosixInstallHost(&options));
}

// A file that cannot be opened reads as empty, just like an empty file.
std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& name, const std::string& contents) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string currentDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

}  // namespace bxtools
