// Shared fixture of the toolbox cache tests: a fake host, a clean cache
// state for every case, cache files in a temporary directory, and reading
// through a path's installed callbacks.
#ifndef BXKPATH_TESTS_CACHE_CACHE_FIXTURE_H
#define BXKPATH_TESTS_CACHE_CACHE_FIXTURE_H

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "cache/toolbox_cache.h"
#include "host/host.h"
#include "path/path_mgr.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace cachetest {

// A header line as the writer produces it (the reader skips it unread).
inline const std::string kHeader =
    "<Brisantex type=\"Path Cache File\" version=\"1.1\" date=\"Mon Jan  1 00:00:00 2024\">\n";
inline const std::string kTrailer = "</Brisantex>\n";

// The load failure message for one file name.
inline std::string loadFailedFor(const std::string& file) {
  return "Error occurred loading: " + file + "\nCache file ignored.\n";
}

struct Listing {
  bool null = true;
  std::vector<std::string> names;
  bool hasWords = false;
  std::vector<unsigned short> words;
};

class CacheTest : public bxtest::FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    resetCache();
    cwd_ = host().addProcessCwd();
  }
  void TearDown() override {
    resetCache();
    FakeHostTest::TearDown();
  }

  // Frees any tree an earlier case of this process left and restores the
  // state the library starts with.
  static void resetCache() {
    ToolboxCacheState& s = toolboxCache();
    freeCacheTree(s.cacheRoot);
    s = ToolboxCacheState();
  }

  // Writes text to a fresh file in the temporary directory.
  std::string cacheFile(const std::string& text, const std::string& name = "toolbox.cache") {
    return temp_.makeFile(name, text);
  }
  // The header, body and trailer as one file.
  std::string wrappedCacheFile(const std::string& body, const std::string& name = "toolbox.cache") {
    return cacheFile(kHeader + body + kTrailer, name);
  }

  static kpPath makePath(const char* prefix = "/r/toolbox") {
    return kpCreatePathWithPreFrozen(0, "cachepath", prefix, kpCaseSensitive, false);
  }

  // Calls the path's readDirectory callback as the directory reader does
  // and frees what it returns.
  static Listing readThrough(const kpPath& path, const std::string& dir) {
    Listing result;
    unsigned short* words = nullptr;
    char* buffer = path.get()->ioFcns.readDirectory(path, dir.c_str(), &words);
    if (buffer == nullptr) {
      hostFree(words);
      return result;
    }
    result.null = false;
    for (const char* p = buffer; *p; p += strlen(p) + 1) result.names.push_back(p);
    if (words != nullptr) {
      result.hasWords = true;
      result.words.assign(words, words + result.names.size());
    }
    hostFree(buffer);
    hostFree(words);
    return result;
  }

  static bool hasCacheCallbacks(const kpPath& path) {
    const IoFcns& f = path.get()->ioFcns;
    return f.readDirectory == cacheReadDirectory && f.dirAccessibility == cacheDirAccessibility &&
           f.isDirectory == cacheIsDirectory && f.modificationTime == cacheModificationTime &&
           f.isReadable == defaultIoFcns().isReadable;
  }
  static bool hasDefaultCallbacks(const kpPath& path) {
    const IoFcns& f = path.get()->ioFcns;
    const IoFcns& d = defaultIoFcns();
    return f.readDirectory == d.readDirectory && f.dirAccessibility == d.dirAccessibility &&
           f.isReadable == d.isReadable && f.isDirectory == d.isDirectory &&
           f.modificationTime == d.modificationTime;
  }

  static const std::vector<std::string>& diagnostics() { return host().diagnostics(); }
  static std::string diagText() {
    std::string text;
    for (const std::string& line : host().diagnostics()) text += line;
    return text;
  }

  bxtest::TempDir temp_;
  std::string cwd_;
};

}  // namespace cachetest

#endif
