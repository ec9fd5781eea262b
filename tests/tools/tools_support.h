// Helpers of the adapter and kpath tests: running the kpath program,
// recording listener events, reading listings.
#ifndef BXKPATH_TESTS_TOOLS_SUPPORT_H
#define BXKPATH_TESTS_TOOLS_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "../../host/posix/include/bxkpath/posix_host.h"

namespace bxtools {

// The kpath program and the demo tree of this build and source tree.
std::string kpathProgram();
std::string demoTree();

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs kpath with the arguments in dir (empty: the test's directory), with
// KPATH taken from env only.
RunResult runKpath(const std::vector<std::string>& args, const std::string& dir = "",
                   const std::map<std::string, std::string>& env = {});

// Runs a shell script (sh -c) in dir with $KPATH unset and $kpath naming the
// kpath program, collecting its stdout, stderr and exit status.
RunResult runShell(const std::string& script, const std::string& dir = "");
// The prefix that runs a command as the unprivileged user nobody (tests run
// as root, which reads any file): "setpriv ... ".
std::string asNobody();
// True when setpriv can drop to nobody here and nobody can run the copies
// below (false: skip the test with unprivilegedRunsUnavailable()).
bool canDropPrivileges();
// Why the unprivileged cases cannot run here; empty when they can.
std::string unprivilegedRunsUnavailable();

// The build tree may lie where nobody cannot enter it (a checkout under a
// mode-0700 home directory), so the unprivileged cases run copies: the
// program and the build's shared libraries it loads, copied once per test
// process into a fresh directory every user can enter, removed at exit.
// The copy of program (an absolute name in the build tree).
std::string reachableCopy(const std::string& program);
// The directory of the copies, for LD_LIBRARY_PATH.
std::string reachableLibraries();
// The words that run program's copy as nobody: setpriv's, then
// "env LD_LIBRARY_PATH=... COPY".
std::vector<std::string> programAsNobody(const std::string& program);
// The same for kpath as one shell prefix: "setpriv ... env ... 'COPY'".
std::string kpathAsNobody();

// One listing entry as kpPosixReadDirectory reports it.
struct Listed {
  std::string name;
  unsigned short attribute;
  bool operator==(const Listed& o) const { return name == o.name && attribute == o.attribute; }
};
// Reads a directory through kpPosixReadDirectory and frees the listing.
// hadAttributes tells whether an attribute array came back.
std::vector<Listed> listDirectory(const std::string& dir, bool* hadAttributes = nullptr);

// A listener that records (event, directory name) pairs.
struct Event {
  kpEventType event;
  std::string dir;
  bool operator==(const Event& o) const { return event == o.event && dir == o.dir; }
};
std::vector<Event>& recordedEvents();
void recordEvent(kpEventType event, kpDir dir);
// The recorded events of one type, in order.
std::vector<std::string> eventsOf(kpEventType event);

// The first file a visible search from dir (empty: the current directory)
// finds for name with the extensions k and p; empty when none.
std::string firstVisible(kpPath path, const std::string& name, const std::string& dir = "");
// Every file it finds, in order.
std::vector<std::string> allVisible(kpPath path, const std::string& name,
                                    const std::string& dir = "");

// Installs the adapter with messages collected by collectedMessages().
void installAdapter();
std::vector<std::string>& collectedMessages();

std::string readFile(const std::string& name);
void writeFile(const std::string& name, const std::string& contents);
std::string currentDirectory();

}  // namespace bxtools

#endif
