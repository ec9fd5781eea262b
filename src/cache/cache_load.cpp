// Loading a toolbox path cache file into the cache tree, reverting from it,
// and the cache toggles.
#include <stdio.h>
#include <string.h>

#include "cache/toolbox_cache.h"
#include "host/host.h"
#include "host/limits.h"
#include "names/path_strings.h"

namespace {

constexpr const char* kRootNodeName = "CachePath";
constexpr const char* kPrefixTail = "/toolbox/";
constexpr int kEndOfFile = EOF;
// A 0xFF byte is taken for the end of the file inside elements.
constexpr int kEndByte = 0xFF;

// Reads the file one character at a time through a line buffer. The line
// number counts the line reads made so far, the one that found the end of
// the file included.
struct CacheReader {
  FILE* file = nullptr;
  char line[4096] = {};
  size_t position = 0;
  size_t length = 0;
  int lineNumber = 0;

  int next() {
    while (position >= length) {
      ++lineNumber;
      position = 0;
      length = 0;
      if (fgets(line, sizeof line, file) == nullptr) return kEndOfFile;
      length = strlen(line);
    }
    return static_cast<unsigned char>(line[position++]);
  }
};

void reportEndOfFile(const CacheReader& reader) {
  diagPrintf("Encountered unexpected end-of-file (line %d) while loading toolbox cache.\n",
             reader.lineNumber);
}

// The next character must be expected.
bool expectChar(CacheReader& reader, char expected) {
  if (reader.next() == static_cast<unsigned char>(expected)) return true;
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
    if (c == kEndOfFile) {
      reportEndOfFile(reader);
      return false;
    }
  } while (c != '"');
  size_t length = 0;
  for (;;) {
    c = reader.next();
    if (c == kEndOfFile || c == kEndByte) {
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

// Reads the contents of root up to its closing "</". Nested directory
// elements are followed without recursion: node is the element being read,
// and its closing line returns to its parent.
bool parseCacheElement(CacheReader& reader, CacheNode* root, ToolboxCacheState& state) {
  char name[kFullNameBufferSize];
  CacheNode* node = root;
  for (;;) {
    int c;
    do {
      c = reader.next();
    } while (c != kEndOfFile && c != kEndByte && c != '<');
    if (c != '<') return false;
    c = reader.next();
    switch (c) {
      case kEndOfFile:
      case kEndByte:
        reportEndOfFile(reader);
        return false;
      case 'F':
      case 'C':
      case 'N':
      case 'U':
      case 'd':
        if (!readCacheName(reader, name)) return false;
        if (!addCacheEntry(node, name, static_cast<char>(c))) return false;
        if (!expectChar(reader, '/') || !expectChar(reader, '>')) return false;
        break;
      case 'D': {
        if (!readCacheName(reader, name)) return false;
        CacheNode* child = newCacheNode(name);
        if (child == nullptr) return false;
        appendCacheChild(node, child);
        if (!expectChar(reader, '>')) return false;
        node = child;
        break;
      }
      case '/': {
        if (!closeCacheListing(node)) return false;
        if (node == root) return true;
        CacheNode* child = node;
        node = node->parent;
        if (!addCacheEntry(node, lastPathComponent(child->name), 'D')) return false;
        if (!expectChar(reader, 'D') || !expectChar(reader, '>')) return false;
        ++state.cachedDirCount;
        break;
      }
      default:
        diagPrintf("Found unexpected tokens (line %d) while loading toolbox cache.\n",
                   reader.lineNumber);
        return false;
    }
  }
}

// Opens and reads the file. A failure before the first '>' leaves the
// current tree alone; once parsing starts the old tree is freed, and a
// parse failure leaves no tree.
bool loadCacheFile(const char* cacheFile, ToolboxCacheState& state) {
  FILE* file = fopen(cacheFile, "r");
  if (file == nullptr) {
    if (state.summary()) diagPrintf("Unable to open Toolbox Path Cache file: %s\n", cacheFile);
    return false;
  }
  CacheReader reader;
  reader.file = file;
  int c;
  do {
    c = reader.next();
  } while (c != kEndOfFile && c != '>');
  if (c == kEndOfFile) {
    reportEndOfFile(reader);
    fclose(file);
    return false;
  }
  freeCacheTree(state.cacheRoot);
  state.lastFoundNode = nullptr;
  state.cacheRoot = newCacheNode(kRootNodeName);
  bool parsed = state.cacheRoot != nullptr && parseCacheElement(reader, state.cacheRoot, state);
  fclose(file);
  if (!parsed) {
    freeCacheTree(state.cacheRoot);
    state.cacheRoot = nullptr;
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
  s.lastFoundNode = nullptr;
  if (s.cacheDisabled) {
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
  bool loaded = buildToolboxPrefix(rootDir, prefix, &prefixLength) && loadCacheFile(cacheFile, s);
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
}

void kpRevertFromToolboxCache(kpPath path) {
  ToolboxCacheState& s = toolboxCache();
  s.toolboxCacheMode = false;
  kpSetIOFcns(path, nullptr, nullptr, nullptr, nullptr, nullptr);
  freeCacheTree(s.cacheRoot);
  s.cacheRoot = nullptr;
  s.lastFoundNode = nullptr;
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
