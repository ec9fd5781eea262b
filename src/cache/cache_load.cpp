// Loading a toolbox path cache file into the cache tree, reverting from it,
// and the cache toggles.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cache/toolbox_cache.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"

namespace {

constexpr const char* kPrefixTail = "/toolbox/";
constexpr int kEndOfFile = EOF;
// A line that cannot be part of a cache file (a NUL byte, or longer than
// the line limit): the parse fails there with its own message.
constexpr int kBadLine = -2;
// A 0xFF byte is taken for the end of the file inside elements.
constexpr int kEndByte = 0xFF;

void reportUnexpected(int lineNumber) {
  diagPrintf("Found unexpected tokens (line %d) while loading toolbox cache.\n", lineNumber);
}

// Reads the file one character at a time through a line buffer. The line
// number counts the line reads made so far, the one that found the end of
// the file included. A cache file is text in lines of at most
// kMaxCacheLineLength bytes: a line cut short by a NUL byte or by that
// limit is handed out up to there, and asking for more of it ends the
// reading (kBadLine) after one message. So no file, however large, is read
// further than its first stretch that cannot be cache text.
struct CacheReader {
  FILE* file = nullptr;
  char line[kCacheLineBufferSize] = {};
  size_t position = 0;
  size_t length = 0;
  int lineNumber = 0;
  bool cutShort = false;  // the buffered line stopped at a NUL or the limit
  bool bad = false;

  int next() {
    while (position >= length) {
      if (bad) return kBadLine;
      if (cutShort) {
        bad = true;
        reportUnexpected(lineNumber);
        return kBadLine;
      }
      ++lineNumber;
      position = 0;
      length = 0;
      if (!readLine()) return kEndOfFile;
    }
    return static_cast<unsigned char>(line[position++]);
  }

  // One line (through its newline, or up to a NUL byte or the limit) into
  // line; false at the end of the file.
  bool readLine() {
    for (;;) {
      int c = getc_unlocked(file);
      if (length == kMaxCacheLineLength) {
        // A full line is fine at the end of the file only.
        if (c != EOF) {
          ungetc(c, file);
          cutShort = true;
        }
        return true;
      }
      if (c == EOF) return length > 0;
      if (c == '\0') {
        cutShort = true;
        return true;
      }
      line[length++] = static_cast<char>(c);
      if (c == '\n') return true;
    }
  }
};

// The file ended (or could not be read on) where more was needed.
void reportEndOfFile(const CacheReader& reader) {
  if (reader.bad) return;  // already reported
  diagPrintf("Encountered unexpected end-of-file (line %d) while loading toolbox cache.\n",
             reader.lineNumber);
}

// The next character must be expected.
bool expectChar(CacheReader& reader, char expected) {
  int c = reader.next();
  if (c == static_cast<unsigned char>(expected)) return true;
  if (c == kBadLine) return false;
  diagPrintf("Failed to find closing '%c' (line %d) while loading toolbox cache.\n", expected,
             reader.lineNumber);
  return false;
}

// Skips to the next double quote and collects the text up to the one after
// it into name (kFullNameBufferSize bytes), backslashes read as '/'.
bool readCacheName(CacheReader& reader, char* name) {
  int c;
  do {
    c = reader.next();
    if (c < 0) {
      reportEndOfFile(reader);
      return false;
    }
  } while (c != '"');
  size_t length = 0;
  for (;;) {
    c = reader.next();
    if (c < 0 || c == kEndByte) {
      reportEndOfFile(reader);
      return false;
    }
    if (c == '"') break;
    if (length >= kMaxFullNameLength) {
      diagPrintf("Name too long\n");
      return false;
    }
    name[length++] = c == '\\' ? '/' : static_cast<char>(c);
  }
  name[length] = '\0';
  return true;
}

// Reads the contents of the tree's root up to its closing "</". Nested
// directory elements are followed without recursion: the tree keeps the
// open elements, and a closing line returns to the parent.
bool parseCacheElement(CacheReader& reader, CacheTree* tree, ToolboxCacheState& state) {
  char name[kFullNameBufferSize];
  for (;;) {
    int c;
    do {
      c = reader.next();
    } while (c >= 0 && c != kEndByte && c != '<');
    if (c != '<') return false;
    c = reader.next();
    switch (c) {
      case kEndOfFile:
      case kBadLine:
      case kEndByte:
        reportEndOfFile(reader);
        return false;
      case 'F':
      case 'C':
      case 'N':
      case 'U':
      case 'd':
        if (!readCacheName(reader, name)) return false;
        // An entry is one name inside its directory: a separator in it
        // would file the entry somewhere else.
        if (strchr(name, '/') != nullptr) {
          reportUnexpected(reader.lineNumber);
          return false;
        }
        if (!tree->addEntry(name, static_cast<char>(c))) return false;
        if (!expectChar(reader, '/') || !expectChar(reader, '>')) return false;
        break;
      case 'D':
        if (!readCacheName(reader, name)) return false;
        if (!tree->openDir(name)) return false;
        if (!expectChar(reader, '>')) return false;
        break;
      case '/': {
        if (tree->rootIsOpen()) return tree->closeDir();
        if (!tree->closeDir()) return false;
        if (!expectChar(reader, 'D') || !expectChar(reader, '>')) return false;
        ++state.cachedDirCount;
        break;
      }
      default:
        reportUnexpected(reader.lineNumber);
        return false;
    }
  }
}

// Opens the cache file for reading, refusing anything but a regular file
// without blocking on it (a FIFO, a device, a directory).
FILE* openCacheFile(const char* cacheFile) {
  int fd = open(cacheFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) close(fd);
  return file;
}

// Opens and reads the file. A failure before the first '>' leaves the
// current tree alone; once parsing starts the old tree is freed, and a
// parse failure leaves no tree.
bool loadCacheFile(const char* cacheFile, ToolboxCacheState& state) {
  FILE* file = openCacheFile(cacheFile);
  if (file == nullptr) {
    if (state.summary()) diagPrintf("Unable to open Toolbox Path Cache file: %s\n", cacheFile);
    state.lastLoad = kpToolboxCacheCannotOpen;
    return false;
  }
  CacheReader reader;
  reader.file = file;
  int c;
  do {
    c = reader.next();
  } while (c >= 0 && c != '>');
  if (c < 0) {
    reportEndOfFile(reader);
    fclose(file);
    state.lastLoad = kpToolboxCacheParseError;
    state.failedLine = reader.lineNumber;
    return false;
  }
  freeCacheTree(state.cacheRoot);
  state.lastFoundNode = kNoCacheNode;
  state.cacheRoot = CacheTree::create();
  bool parsed = state.cacheRoot != nullptr && parseCacheElement(reader, state.cacheRoot, state);
  fclose(file);
  if (!parsed) {
    freeCacheTree(state.cacheRoot);
    state.cacheRoot = nullptr;
    state.lastLoad = kpToolboxCacheParseError;
    state.failedLine = reader.lineNumber;
  }
  return parsed;
}

// rootDir followed by "/toolbox/" into prefix; false when that does not fit.
bool buildToolboxPrefix(const char* rootDir, char* prefix, int* length) {
  size_t rootLength = strlen(rootDir);
  size_t tailLength = strlen(kPrefixTail);
  if (rootLength + tailLength >= kToolboxPrefixBufferSize) return false;
  memcpy(prefix, rootDir, rootLength);
  memcpy(prefix + rootLength, kPrefixTail, tailLength + 1);
  *length = static_cast<int>(rootLength + tailLength);
  return true;
}

}  // namespace

ToolboxCacheState& toolboxCache() {
  static ToolboxCacheState state;
  return state;
}

void kpUseToolboxCache(kpPath path, const char* cacheFile, const char* rootDir,
                       bool reportLoadTime) {
  ToolboxCacheState& s = toolboxCache();
  s.cachedDirCount = 0;
  s.numCompares = 0;
  s.totalDirLookupRequests = 0;
  s.totalDirLookupHits = 0;
  s.lastFoundNode = kNoCacheNode;
  s.missedListings = 0;
  s.failedLine = 0;
  if (s.cacheDisabled) {
    s.lastLoad = kpToolboxCacheIgnored;
    if (s.summary()) diagPrintf("Request to use Toolbox Cache received and ignored.\n");
    return;
  }
  if (cacheFile == nullptr) cacheFile = "";
  if (rootDir == nullptr) rootDir = "";
  s.reportLoadTime = reportLoadTime;
  if (s.summary()) diagPrintf("Attempting to load Toolbox Path Cache %s\n", cacheFile);

  WallClock started;
  wallClock(&started);
  uint64_t startTick = perfTic(0);
  raiseTicDepth();
  char prefix[kToolboxPrefixBufferSize];
  int prefixLength = 0;
  bool loaded = false;
  if (!buildToolboxPrefix(rootDir, prefix, &prefixLength)) {
    s.lastLoad = kpToolboxCacheRootTooLong;
  } else {
    loaded = loadCacheFile(cacheFile, s);
  }
  uint64_t endTick = perfTic(0);
  markTime("cachepath", startTick, endTick);
  lowerTicDepth();
  WallClock finished;
  wallClock(&finished);

  if (!loaded) {
    diagPrintf("Error occurred loading: %s\nCache file ignored.\n", cacheFile);
    return;
  }
  if (s.summary() || reportLoadTime) {
    diagPrintf("  Toolbox Path Cache read in %.2f seconds.\n", wallClockElapsed(started, finished));
  }
  if (s.summary()) {
    diagPrintf("Toolbox Path Cache contains %d directories.\n", s.cachedDirCount);
    diagPrintf("Request to use Toolbox Cache received or confirmed.\n");
  }
  memcpy(s.toolboxPrefix, prefix, static_cast<size_t>(prefixLength) + 1);
  s.toolboxPrefixLength = prefixLength;
  if (s.summary()) diagPrintf("Toolbox Path Prefix is %s\n", s.toolboxPrefix);
  kpSetIOFcns(path, cacheReadDirectory, cacheDirAccessibility, nullptr, cacheIsDirectory,
              cacheModificationTime);
  s.toolboxCacheMode = true;
  s.lastLoad = kpToolboxCacheLoaded;
}

void kpRevertFromToolboxCache(kpPath path) {
  ToolboxCacheState& s = toolboxCache();
  s.toolboxCacheMode = false;
  kpSetIOFcns(path, nullptr, nullptr, nullptr, nullptr, nullptr);
  freeCacheTree(s.cacheRoot);
  s.cacheRoot = nullptr;
  s.lastFoundNode = kNoCacheNode;
  if (s.summary()) {
    diagPrintf(
        "Toolbox Path Cache resetting...\n\tTotalDirLookupRequests = %d\n\tTotalDirLookupHits = "
        "%d\n\tNumCompares = %d\n",
        s.totalDirLookupRequests, s.totalDirLookupHits, s.numCompares);
  }
}

void kpDisableToolboxCache() { toolboxCache().cacheDisabled = true; }

bool kpInToolboxCacheMode() { return toolboxCache().toolboxCacheMode; }

void kpEnableToolboxCacheDiagnosticStatusReport(bool on) {
  toolboxCache().diagnosticStatusReport = on;
}

void kpEnableToolboxCacheDiagnosticTrace(bool on) { toolboxCache().diagnosticTrace = on; }
