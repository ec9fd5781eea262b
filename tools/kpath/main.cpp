// kpath: resolves names on a search path the way the runtime does.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "bxkpath.h"
#include "commands.h"
#include "complete.h"
#include "context.h"
#include "lsp/lsp.h"
#include "messages.h"
#include "options.h"
#include "serve.h"

namespace {

// Flushes and closes stdout; a write that failed (a full disk, a closed
// pipe) is an error, as it is for cat and ls.
bool finishOutput() {
  bool failed = fflush(stdout) != 0 || ferror(stdout) != 0;
  int error = errno;
  if (fclose(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (failed) kpath::message("error", std::string("cannot write the output: ") + strerror(error));
  return !failed;
}

// A closed standard descriptor is held by /dev/null, so that no file the
// tool opens takes its number: stdout read-only, so that every write fails
// and is reported; stdin and stderr as they would be used.
void holdClosedStandardDescriptors() {
  const int modes[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = open("/dev/null", modes[fd]);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kpath;
  holdClosedStandardDescriptors();
  Options options;
  char start[4096];
  options.startDir = getcwd(start, sizeof start) != nullptr ? start : "/";
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    fprintf(stderr, "kpath: error: %s (see %s)\n", error.c_str(), usageHint(argc, argv).c_str());
    return kExitUsage;
  }
  if (options.version) {
    printf("kpath (libbxkpath %s, built %s)\n", libbxkpath_version, libbxkpath_build_date);
    return finishOutput() ? kExitOk : kExitFailure;
  }
  if (options.command == "help" && !options.help) {
    fputs(helpText(options.operands.empty() ? std::string() : options.operands[0]), stdout);
    return finishOutput() ? kExitOk : kExitFailure;
  }
  if (options.help) {
    fputs(helpText(options.command), stdout);
    return finishOutput() ? kExitOk : kExitFailure;
  }
  Context ctx;
  if (!resolveContext(options, ctx, error)) {
    fprintf(stderr, "kpath: error: %s (see %s)\n", error.c_str(), usageHint(argc, argv).c_str());
    return kExitUsage;
  }
  installHost();
  int code = kExitUsage;
  const std::string& c = options.command;
  if (c == "which") {
    code = runWhich(ctx);
  } else if (c == "path") {
    code = runPath(ctx);
  } else if (c == "shadows") {
    code = runShadows(ctx);
  } else if (c == "class") {
    code = runClass(ctx);
  } else if (c == "ls") {
    code = runLs(ctx);
  } else if (c == "cache") {
    code = options.subcommand == "write" ? runCacheWrite(ctx) : runCacheCheck(ctx);
  } else if (c == "watch") {
    code = runWatch(ctx);
  } else if (c == "serve") {
    code = runServe(ctx);
  } else if (c == "complete") {
    code = runComplete(ctx);
  } else if (c == "lsp") {
    code = runLsp(ctx);
  }
  // As find and ls do: an answer given although a directory could not be
  // read may be incomplete, so it does not count as a success. The
  // long-running commands report such failures as they go.
  bool longRunning = c == "watch" || c == "serve" || c == "complete" || c == "lsp";
  if (code == kExitOk && !longRunning && readFailureCount() > 0) code = kExitFailure;
  if (!finishOutput()) code = kExitFailure;
  kpTerminate();
  return code;
}
