// kpath: resolves names on a search path the way the runtime does.
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "bxkpath.h"
#include "commands.h"
#include "context.h"
#include "messages.h"
#include "options.h"

int main(int argc, char** argv) {
  using namespace kpath;
  Options options;
  char start[4096];
  options.startDir = getcwd(start, sizeof start) != nullptr ? start : "/";
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    fprintf(stderr, "kpath: %s (see kpath --help)\n", error.c_str());
    return kExitUsage;
  }
  if (options.version) {
    printf("kpath (libbxkpath %s, built %s)\n", libbxkpath_version, libbxkpath_build_date);
    return kExitOk;
  }
  if (options.help) {
    fputs(helpText(options.command), stdout);
    return kExitOk;
  }
  Context ctx;
  if (!resolveContext(options, ctx, error)) {
    fprintf(stderr, "kpath: %s (see kpath --help)\n", error.c_str());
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
  }
  fflush(stdout);
  kpTerminate();
  return code;
}
