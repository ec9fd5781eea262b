/*
 * Turns parsed options into absolute names, keeps a private stream for messages, and builds the
 * path that a command works on. installHost has to run before a capture starts, because messages()
 * then writes to a duplicate of stderr that StderrCapture does not redirect. resolveContext fills
 * the Context that buildPath reads; buildPath loads the cache, sets the current directory and adds
 * the directories, in that order, while a listener counts what is added. The message stream and
 * the progress record are shared by the whole file.
 */
#include "session.h"

#include <dirent.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "bxkpath/posix_host.h"

namespace kpath {

namespace {

// Null until installHost succeeds in duplicating stderr; it is kept open for the rest of the run.
FILE* messageStream = nullptr;

FILE* messages() { return messageStream != nullptr ? messageStream : stderr; }

void onError(const char* text) { message("error", text != nullptr ? text : ""); }
void onWarning(const char* text) { message("warning", text != nullptr ? text : ""); }
void onInfo(const char* text) { message(nullptr, text != nullptr ? text : ""); }

// ---- Progress while a path is built.

struct Progress {
  bool enabled = false;
  bool shown = false;
  long count = 0;
  double start = 0;
  double lastShown = 0;
} progress;

double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void progressListener(kpEventType event, kpDir) {
  if (event != kpEventDirAdded) return;
  ++progress.count;
  if (!progress.enabled) return;
  double t = now();
  // Nothing is drawn in the first half second, and later draws are at least 0.1 s apart: with
  // start at 100.0, an event at 100.3 is only counted, one at 100.6 draws, and one at 100.65 is
  // skipped.
  if (t - progress.start < 0.5 || t - progress.lastShown < 0.1) return;
  progress.lastShown = t;
  progress.shown = true;
  fprintf(messages(), "\rkpath: reading directories... %ld", progress.count);
  fflush(messages());
}

void progressBegin() {
  progress = Progress();
  // Only a terminal gets the progress line, so redirected output holds no carriage returns or
  // escape sequences from it.
  progress.enabled = isatty(fileno(messages())) != 0;
  progress.start = now();
}

void progressEnd() {
  if (progress.shown) {
    fputs("\r\033[K", messages());
    fflush(messages());
  }
  progress.enabled = false;
}

// The leading dot also rules out "." and "..", without which the walk would recurse without end.
bool isSpecialDirName(const char* name) {
  return name[0] == '.' || name[0] == '@' || name[0] == '+' || strcasecmp(name, "private") == 0;
}

void findToolboxDirs(const std::string& dir, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> subs;
  while (struct dirent* e = readdir(d)) {
    if (isSpecialDirName(e->d_name)) continue;
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subs.push_back(full);
  }
  // Closing before the recursion keeps one directory stream open at a time, however deep the tree.
  closedir(d);
  std::sort(subs.begin(), subs.end());
  // Each directory precedes its own subdirectories: a, a/b, c.
  for (const std::string& s : subs) {
    out.push_back(s);
    findToolboxDirs(s, out);
  }
}

// "~" and "~/x" from $HOME, "~user/x" from the user database.
std::string expandTilde(const std::string& name) {
  if (name.empty() || name[0] != '~') return name;
  size_t slash = name.find('/');
  // For "~lib/x" the slash is at 4, so user is "lib" and rest is "/x".
  std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? std::string() : name.substr(slash);
  if (user.empty()) {
    const char* home = getenv("HOME");
    return home != nullptr ? home + rest : name;
  }
  struct passwd entry;
  struct passwd* found = nullptr;
  char scratch[4096];
  // An unknown user gives a zero result with found null, so both are tested; the name then stays
  // as typed.
  if (getpwnam_r(user.c_str(), &entry, scratch, sizeof scratch, &found) == 0 && found != nullptr) {
    return found->pw_dir + rest;
  }
  return name;
}

}  // namespace

void message(const char* kind, const std::string& text) {
  if (kind != nullptr) {
    fprintf(messages(), "kpath: %s: %s\n", kind, text.c_str());
  } else {
    fprintf(messages(), "kpath: %s\n", text.c_str());
  }
  fflush(messages());
}

void installHost() {
  if (messageStream == nullptr) {
    int fd = dup(fileno(stderr));
    if (fd >= 0) messageStream = fdopen(fd, "w");
    if (messageStream != nullptr) setvbuf(messageStream, nullptr, _IONBF, 0);
  }
  kpPosixHostOptions options = {"kpath", messages(), onError, onWarning, onInfo, true};
  kpPosixInstallHost(&options);
}

// Works on the text alone, so base must be absolute: "../b/./c" against "/a/x" becomes "/a/b/c".
// Extra ".." elements at the root are dropped, and nothing left means "/".
std::string absoluteName(const std::string& name, const std::string& base) {
  std::string full = expandTilde(name);
  if (full.empty() || full[0] != '/') full = base + "/" + full;
  std::vector<std::string> parts;
  for (const std::string& part : splitList(full, '/')) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::vector<std::string> splitList(const std::string& list, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  // With "a::b", start goes 0, 2, 3 and then 5, past the size of 4; the empty element at 2 is
  // skipped.
  while (start <= list.size()) {
    size_t end = list.find(sep, start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> toolboxDirs(const std::string& toolbox) {
  std::vector<std::string> out;
  findToolboxDirs(toolbox, out);
  return out;
}

StderrCapture::StderrCapture() {
  // Text still buffered must reach the old stderr before the descriptor is pointed elsewhere.
  fflush(stderr);
  file_ = tmpfile();
  if (file_ == nullptr) return;
  saved_ = dup(fileno(stderr));
  if (saved_ < 0 || dup2(fileno(file_), fileno(stderr)) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
  }
}

StderrCapture::~StderrCapture() { finish(); }

std::vector<std::string> StderrCapture::finish() {
  std::vector<std::string> lines;
  if (file_ == nullptr) return lines;
  // Flushing comes before the restore, or the last buffered text would go to the real stderr
  // instead of the file.
  fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, fileno(stderr));
    close(saved_);
    saved_ = -1;
  }
  rewind(file_);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
  fclose(file_);
  file_ = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // The cache's trace lines begin with blanks; its report lines with a tab.
    size_t b = line.find_first_not_of(" \t");
    if (b != std::string::npos) lines.push_back(line.substr(b));
    start = end + 1;
  }
  return lines;
}

bool resolveContext(const Options& options, Context& ctx, std::string& error) {
  ctx.options = options;
  const std::string& base = options.startDir;
  for (std::string e : splitList(options.ext, ',')) {
    if (e[0] == '.') e.erase(0, 1);
    ctx.extensionStorage.push_back(e);
  }
  if (ctx.extensionStorage.empty()) {
    error = "option '--ext' needs at least one extension";
    return false;
  }
  // Pointers are taken once the storage is complete, since growth could move the strings. They
  // also tie ctx to its own storage: a copy's list would still point into the original.
  for (const std::string& e : ctx.extensionStorage) ctx.extensions.push_back(e.c_str());
  ctx.extensions.push_back(nullptr);
  for (const std::string& d : splitList(options.pathList, ':')) {
    ctx.dirs.push_back(absoluteName(d, base));
  }
  if (!options.cwd.empty()) ctx.cwd = absoluteName(options.cwd, base);
  if (!options.root.empty()) {
    ctx.root = absoluteName(options.root, base);
    ctx.toolbox = ctx.root == "/" ? "/toolbox" : ctx.root + "/toolbox";
  }
  if (!options.cache.empty()) ctx.cacheFile = absoluteName(options.cache, base);
  return true;
}

void reportCacheLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // A line that already has the prefix is printed as it stands, so it is not prefixed twice.
    if (line.compare(0, 7, "kpath: ") == 0) {
      fprintf(messages(), "%s\n", line.c_str());
    } else {
      message("warning", line);
    }
  }
}

kpPath buildPath(Context& ctx, const BuildRequest& request, int& exitCode) {
  exitCode = kExitOk;
  kpPath path =
      kpCreatePathWithPreFrozen(0, request.name, request.preFrozenPrefix, kpCasePathSetting, false);
  if (path == nullptr) {
    exitCode = kExitFailure;
    return path;
  }
  progressBegin();
  kpRegisteredInterest interest = kpRegisterPathInterest(path, progressListener);
  if (request.loadCache && !ctx.cacheFile.empty()) {
    // The capture covers only the cache load; finish() restores stderr before the lines are
    // reported.
    StderrCapture capture;
    kpUseToolboxCache(path, ctx.cacheFile.c_str(), ctx.root.c_str(), false);
    std::vector<std::string> lines = capture.finish();
    if (request.cacheLines != nullptr) {
      request.cacheLines->insert(request.cacheLines->end(), lines.begin(), lines.end());
    } else {
      reportCacheLines(lines);
    }
  }
  if (request.setCwd && !ctx.cwd.empty()) {
    const char* failure = kpSetCWDName(path, ctx.cwd.c_str());
    if (failure != nullptr) {
      // The progress line is erased first so the message starts on an empty line, and the path is
      // removed here because the caller gets only the null path.
      progressEnd();
      kpCancelPathInterest(interest);
      message(nullptr, "--cwd " + ctx.options.cwd + ": " + failure);
      exitCode = kExitUsage;
      kpRemovePath(path);
      return kpPath();
    }
  }
  const std::vector<std::string>& dirs = request.dirs != nullptr ? *request.dirs : ctx.dirs;
  std::vector<const char*> names;
  for (const std::string& d : dirs) names.push_back(d.c_str());
  if (!names.empty()) {
    kpAddDirsArray(path, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
  }
  progressEnd();
  kpCancelPathInterest(interest);
  return path;
}

}  // namespace kpath
