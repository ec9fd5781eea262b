// S2: start-up of a frozen toolbox path of D directories, each holding one
// file and one @Class directory, from the toolbox cache and from the disk
// (warm, through the POSIX adapter). The cache's own statistics, the lines
// kpRevertFromToolboxCache prints with the status report on, give how many
// names its lookups compared.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "bxkpath.h"
#include "scale_disk.h"
#include "scale_scenarios.h"

namespace scale {

namespace {

// The writer and the timed runs both build directory names here, so they agree on the tree. Index
// 7 under root R gives R/toolbox/t00007.
std::string toolboxDir(const std::string& root, int i) {
  char text[32];
  snprintf(text, sizeof text, "/toolbox/t%05d", i);
  return root + text;
}

// ROOT/toolbox/tNNNNN/{aNNNNN.k, @CNNNNN/CNNNNN.k}; written once.
bool ensureToolboxTree(const std::string& root, int count) {
  // The marker is written last, so a tree cut short has none and is written again on the next run.
  // It lies beside the root, not in it, so creating it leaves the root's time stamp alone.
  std::string marker = root + ".written";
  if (access(marker.c_str(), F_OK) == 0) return true;
  std::vector<std::string> stamped = {root, root + "/toolbox"};
  for (int i = 0; i < count; ++i) {
    std::string dir = toolboxDir(root, i);
    char cls[32];
    snprintf(cls, sizeof cls, "C%05d", i);
    std::string classDir = dir + "/@" + cls;
    if (!makeDirs(classDir)) return false;
    char file[32];
    snprintf(file, sizeof file, "/a%05d.k", i);
    if (!writeFile(dir + file) || !writeFile(classDir + "/" + cls + ".k")) return false;
    stamped.push_back(dir);
    stamped.push_back(classDir);
  }
  // Stamps are set once every entry exists, because creating an entry renews the time stamp of the
  // directory that holds it.
  return ageStamps(stamped) && writeFile(marker);
}

// Runs fn with the standard error stream sent to a file and returns what
// was written to it.
std::string captureStderr(const std::function<void()>& fn) {
  std::string file = settings().tree + "/stderr.capture";
  // Text buffered earlier goes out to the real stream first, so that it does not end up in the
  // capture.
  fflush(stderr);
  int saved = dup(2);
  int fd = open(file.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
  // Without the redirection fn still runs, since callers need its effects; the empty result makes
  // counter() return -1.
  if (saved < 0 || fd < 0) {
    fn();
    return std::string();
  }
  dup2(fd, 2);
  fn();
  // Flush while descriptor 2 still points at the file; text left in the buffer would go to the
  // restored stream instead.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  char buffer[4096];
  // After dup2 both descriptors share one file offset, which the writes left at the end, so
  // reading has to start with a rewind.
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// "NAME = N" out of the report; -1 when absent.
long counter(const std::string& text, const char* name) {
  // The last mention of the name counts, and the number after the next '=' is read: "NumCompares =
  // 42" gives 42, as strtol skips the blank.
  size_t at = text.rfind(name);
  if (at == std::string::npos) return -1;
  at = text.find('=', at);
  return at == std::string::npos ? -1 : strtol(text.c_str() + at + 1, nullptr, 10);
}

// Filled by the timed sides and checked after the rounds; -1 stands for a statistic that was not
// read.
struct Counts {
  long requests = -1, hits = -1, compares = -1;
  int cacheDirs = 0, diskDirs = 0;
};

void measure(Result& r, int count) {
  std::string root = settings().tree + "/tb" + std::to_string(count);
  if (!ensureToolboxTree(root, count)) {
    r.error = "cannot write the toolbox tree";
    return;
  }
  std::string prefix = root + "/toolbox";
  std::string file = root + ".cache.xml";
  auto dirs = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < count; ++i) dirs->push_back(toolboxDir(root, i));
  {
    // The cache file is produced untimed from a path built over the same directories, and that
    // path is gone before either side runs.
    kpPath writer = makePath("s2-writer", *dirs, prefix.c_str());
    bool written = kpWritePathToCacheFile(writer, file.c_str());
    kpRemovePath(writer);
    if (!written) {
      r.error = "kpWritePathToCacheFile failed";
      return;
    }
  }
  // The sides capture by value, so the counts sit behind a shared pointer; each round overwrites
  // those of the round before.
  auto counts = std::make_shared<Counts>();
  std::vector<Side> sides = {
      {"disk",
       [=]() {
         kpPath path;
         double seconds = timed([&] { path = makePath("s2-disk", *dirs, prefix.c_str()); });
         counts->diskDirs = kpGetNumPathDirs(path);
         kpRemovePath(path);
         return seconds;
       }},
      {"cache",
       [=]() {
         kpPath path;
         double seconds = timed([&] {
           path =
               kpCreatePathWithPreFrozen(0, "s2-cache", prefix.c_str(), kpCasePathSetting, false);
           // The cache is attached before the directories are added, so that adding them can draw
           // on it. Reading the cache file is part of the start-up, hence inside the timed block.
           kpUseToolboxCache(path, file.c_str(), root.c_str(), false);
           std::vector<const char*> names;
           for (const std::string& d : *dirs) names.push_back(d.c_str());
           kpAddDirsArray(path, names.data(), static_cast<int>(names.size()), kpAddAtEnd);
         });
         counts->cacheDirs = kpGetNumPathDirs(path);
         std::string report = captureStderr([&] {
           // The report is on only around the revert, which prints the statistics; this happens
           // after the clock has stopped.
           kpEnableToolboxCacheDiagnosticStatusReport(true);
           kpRevertFromToolboxCache(path);
           kpEnableToolboxCacheDiagnosticStatusReport(false);
         });
         counts->requests = counter(report, "TotalDirLookupRequests");
         counts->hits = counter(report, "TotalDirLookupHits");
         counts->compares = counter(report, "NumCompares");
         kpRemovePath(path);
         return seconds;
       }},
  };
  // A Result of its own keeps one size from overwriting another: disk_ns becomes d500_disk_ns,
  // d2000_disk_ns and so on.
  Result part;
  interleave(part, sides, {{"disk", "cache"}}, std::min(settings().rounds, 3));
  std::string d = "d" + std::to_string(count);
  r.figures[d + "_disk_ns"] = part.figures["disk_ns"];
  r.figures[d + "_cache_ns"] = part.figures["cache_ns"];
  r.ratios[d + "_disk/cache"] = part.ratios["disk/cache"];
  r.figures[d + "_requests"] = static_cast<double>(counts->requests);
  r.figures[d + "_hits"] = static_cast<double>(counts->hits);
  r.figures[d + "_compares"] = static_cast<double>(counts->compares);
  r.ratios[d + "_compares/requests"] =
      counts->requests > 0 ? static_cast<double>(counts->compares) / counts->requests : -1;
  // The path counts one directory more than it was given, so 500 toolbox directories must read as
  // 501.
  if (counts->diskDirs != count + 1 || counts->cacheDirs != count + 1) {
    r.error = "a start-up path did not get every directory";
  } else if (counts->requests <= 0) {
    r.error = "no statistics from the cache";
  }
}

}  // namespace

void cacheStartup(Result& r) {
  posixInstall();
  std::vector<int> counts =
      settings().smoke ? std::vector<int>{50, 200, 800} : std::vector<int>{500, 2000, 8000};
  // The first size that fails ends the scenario, and the counts note is then not set.
  for (int count : counts) {
    measure(r, count);
    if (!r.error.empty()) return;
  }
  std::string list;
  for (int c : counts) list += (list.empty() ? "" : ",") + std::to_string(c);
  r.notes["counts"] = list;
}

}  // namespace scale
