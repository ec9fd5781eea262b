// Byte-driven sequences of calls over an in-memory tree that changes while
// the path looks at it.
//
// Each input is a short program (at most kMaxSteps steps): edits of the
// tree (files and directories appear, vanish and get new time stamps),
// directory-list edits, the current directory, freezing and refreshes,
// change reports, searches of every kind left open across edits and
// advanced with every find-next call, listeners and host callbacks that
// edit the path (or remove it) from inside the call, the toolbox cache
// written and loaded, and allocation failures injected into single steps.
//
// After every step the shared structural checks (support/invariants.h)
// run over every registered path and every held directory handle. One step
// refreshes the path by force and compares it with a path built afresh
// over the same directories (support/path_description.h), where the state
// allows one to be built. At the end everything is released and the host
// allocator must hold exactly the blocks it held before the input ran.
//
// FUZZ_STATEFUL_TRACE=1 prints the steps of an input as they run;
// FUZZ_STATEFUL_NO_ALLOC_FAILURES=1 leaves allocations alone.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "dir/items.h"
#include "fuzz_host.h"
#include "host/host.h"
#include "path/path_mgr.h"
#include "support/invariants.h"
#include "support/path_description.h"

namespace {

constexpr int kMaxSteps = 64;
constexpr int kHandleSlots = 8;
constexpr int kSearchSlots = 4;
constexpr int kListenerCount = 4;
// Tested before an addition, so one that must also make a missing parent can end a little above
// it.
constexpr size_t kMaxTreeNodes = 160;

// ---- Input.

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  // Past the end this gives 0 without moving, so a step whose bytes run out still completes, with
  // its remaining choices made from zeros. The loop over steps asks done() only between steps.
  uint8_t u8() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size; }
};

// ---- Vocabulary: few names, so that same-name lists grow long.

const char* const kBaseNames[] = {"f", "g", "Foo", "foo", "F", "m", "Q", "t", "x"};
const char* const kExtensions[] = {".k", ".p", ".txt", "", ".", ".kk", ".K", ".longext"};
const char* const kDirNames[] = {"a",       "b",       "sub",  "@Foo", "@f", "+p",  "+q",
                                 "private", "Private", "@g.x", "x.k",  "@Q", "+tp", "Foo"};
const char* const kSearchNames[] = {
    nullptr, "",     "f",     "F",      "foo", "Foo",     "g",   "f.k",    "f.txt", "@Foo", "+p",
    "p/f",   "+p/f", "Foo/m", "@Foo/m", "sub", "private", "x.k", "a.b",    "p/q/h", "m",    "Q",
    "p/Q",   "t",    "tp/tf", "/a/f",   "x",   ".k",      "f.",  "p/+q/h", "@Q/Q",  "foo.p"};
const char* const kClassNames[] = {"Foo", "Q", "p.Q", "tp.T", "T", "p.q.R", "nothing", "f"};

const char* kExt0[] = {nullptr};
const char* kExt1[] = {"k", "p", nullptr};
const char* kExt2[] = {".k", nullptr};
const char* kExt3[] = {"", nullptr};
const char* kExt4[] = {"txt", "", "p", nullptr};
const char* kExt5[] = {".", "K", nullptr};
// A null list and a list holding nothing but its terminator are different arguments, so both are
// here.
const char** const kExtensionLists[] = {nullptr, kExt0, kExt1, kExt2, kExt3, kExt4, kExt5};

// Taking the array by reference keeps its length known at compile time; a plain pointer does not
// compile, so the modulo picks below cannot use a wrong count.
template <typename T, size_t N>
constexpr size_t countOf(T (&)[N]) {
  return N;
}

// ---- State of one input.

struct ListenerConfig {
  uint16_t events = 0;  // bit per kpEventType
  // Reduced modulo 16 by runNestedAction, which also decides what arg means for that action: a
  // name, a refresh type, a flag or a slot.
  uint8_t action = 0;
  uint8_t arg = 0;
};

// Lives on the stack of LLVMFuzzerTestOneInput and is reached through the global pointer below,
// because listeners and host callbacks receive no context of their own. A library handle added
// here must also be let go in releaseAll, or the block count at the end will not balance.
struct State {
  kpPath anchor;  // makes the fuzzed path one that does not own the working directory
  kpPath path;
  kpPath second;
  kpPath removed;  // a handle on a path after its removal
  // Slots are not cleared when a directory or path goes away, so later steps pass stale handles
  // back to the library and checkAll inspects them.
  kpDir handles[kHandleSlots];
  kpSearch* searches[kSearchSlots] = {};
  kpRegisteredInterest interests[kListenerCount];
  ListenerConfig listeners[kListenerCount];
  // A host callback that runs an action from inside the call.
  int hookCallback = -1;
  // Counts matching callbacks down to the one that acts: 1 means the next one. At 0 the hook is
  // disarmed.
  int hookCountdown = 0;
  uint8_t hookAction = 0;
  uint8_t hookArg = 0;
  int budget = 0;  // actions run from inside listeners and callbacks
  int depth = 0;
  std::string cwd;
  std::string cacheFile;
};

// Null between inputs; the listener and hook entry points test it before they touch anything.
State* state = nullptr;
// FUZZ_STATEFUL_TRACE=1 prints every step and every nested action, to read
// what a reproducer does.
bool tracing = false;
// FUZZ_STATEFUL_NO_ALLOC_FAILURES=1 runs the steps that would fail an
// allocation without failing it, to look past faults already known there.
bool allocationFailures = true;

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
  if (!tracing) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}
// Read once at start-up. buildTree puts files under this name in the in-memory tree, so the
// process's real working directory exists there as well.
std::string processCwd;
char cacheFileName[80];

// ---- Names.

std::vector<std::string> treeDirs() { return fuzzhost::dirNames(); }

std::vector<std::string> treeNames() { return fuzzhost::names(); }

// The root already ends in a slash: join("/", "f") is "/f", where the general form would give
// "//f".
std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// A directory name as a host might pass it: one of the tree's directories,
// a name nobody has, a special directory, relative, decorated, very long.
std::string pickDirNameUntraced(Input& in) {
  // The byte for base is drawn before the switch, so it is consumed even by cases that ignore
  // base. Values 11 to 15 reach the default, which makes a plain existing directory the likeliest
  // result. For example, 4, then an index that selects "/a", then 3 gives "/a/@Foo".
  uint8_t how = in.u8();
  std::vector<std::string> dirs = treeDirs();
  std::string base = dirs.empty() ? "/" : dirs[in.u8() % dirs.size()];
  switch (how % 16) {
    case 0:
      return "/nope/" + std::string(kDirNames[in.u8() % countOf(kDirNames)]);
    case 1:
      return base + "/";
    case 2:
      return base + ":";
    case 3:
      // Dropping the slash turns "/a/sub" into "a/sub". The root would become an empty string, so
      // "a" stands in for it.
      return base.size() > 1 ? base.substr(1) : "a";  // relative
    case 4:
      return join(base, kDirNames[in.u8() % countOf(kDirNames)]);
    case 5:
      return "/";
    case 6:
      return std::string(1024 + (in.u8() & 1), 'd');  // at and past the limit
    case 7:
      return "/r/toolbox/" + std::string(in.u8() & 1 ? "t1" : "t2");
    case 8:
      // This stays the directory the process started in; kpSetCWDName steps do not update it.
      return state->cwd;
    case 9:
      return "~";
    case 10:
      return base + "//";
    default:
      return base;
  }
}

std::string pickDirName(Input& in) {
  std::string name = pickDirNameUntraced(in);
  trace("  name %.80s\n", name.c_str());
  return name;
}

// Joins up to four names with a colon or a semicolon, chosen for each gap, and sometimes puts two
// colons in front. A count of 0 therefore gives either an empty string or "::". A picked name can
// itself end in a colon, which leaves an empty entry inside the list.
std::string pickList(Input& in) {
  std::string list;
  int count = in.u8() % 5;
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += (in.u8() & 1) ? ":" : ";";
    list += pickDirName(in);
  }
  if (in.u8() % 8 == 0) list = "::" + list;
  return list;
}

const char* pickSearchName(Input& in) { return kSearchNames[in.u8() % countOf(kSearchNames)]; }

// A file or directory name for a tree edit, below a directory of the tree.
std::string pickTreeEntry(Input& in, bool directory) {
  // The modulo below needs at least one directory. That holds because fuzzhost::remove refuses
  // "/".
  std::vector<std::string> dirs = treeDirs();
  std::string parent = dirs[in.u8() % dirs.size()];
  // Keeps paths from growing without limit as directories are added below directories. If "/a" has
  // been removed, adding the entry makes it again.
  if (parent.size() > 80) parent = "/a";
  if (directory) return join(parent, kDirNames[in.u8() % countOf(kDirNames)]);
  std::string name = kBaseNames[in.u8() % countOf(kBaseNames)];
  name += kExtensions[in.u8() % countOf(kExtensions)];
  // Replaces the chosen base and extension with 256 or 257 letters plus ".k", a last component of
  // 258 or 259 characters.
  if (in.u8() % 32 == 0) name = std::string(256 + (in.u8() & 1), 'L') + ".k";
  return join(parent, name);
}

// ---- Handles.

kpPath& pickPath(Input& in) {
  // Values 0 to 5 give the main path. 6 gives the second path if there is one and otherwise the
  // main path, and 7 gives the removed handle, which is null until a step has removed the main
  // path.
  uint8_t which = in.u8() % 8;
  if (which == 6 && state->second.get() != nullptr) return state->second;
  if (which == 7) return state->removed;
  return state->path;
}

kpDir& pickHandle(Input& in) { return state->handles[in.u8() % kHandleSlots]; }

// A directory handle from the pool, or one looked up on the spot.
kpDir pickDir(Input& in) {
  // Half of the values take a pooled handle, which may be null or stale. Case 1 looks up a name
  // that need not be on the path, so callers have to expect a handle that stands for no directory.
  uint8_t how = in.u8() % 6;
  switch (how) {
    case 0:
      return kpGetCWD(state->path);
    case 1:
      return kpFindDirFullName(state->path, pickDirName(in).c_str());
    case 2:
      return kpGetNullDir(state->path);
    default:
      return pickHandle(in);
  }
}

// The slot is overwritten whatever dir holds, so a query that finds nothing can replace a live
// handle with a null one.
void store(Input& in, const kpDir& dir) { pickHandle(in) = dir; }

// ---- Actions that also run from inside listeners and host callbacks.

void runNestedAction(uint8_t action, uint8_t arg, const kpDir& dir);

// The mask decides whether this slot reacts to the event. The action then gets the event's
// directory, so it can remove, refresh or keep the very directory being reported.
void listenerCall(int which, kpEventType event, const kpDir& dir) {
  if (state == nullptr) return;
  ListenerConfig& config = state->listeners[which];
  if ((config.events & (1u << static_cast<unsigned>(event))) == 0) return;
  runNestedAction(config.action, config.arg, dir);
}

// A listener is a plain function and is not told which registration it serves. The slot number is
// therefore a template argument, giving a separate function for each slot.
template <int N>
void listener(kpEventType event, kpDir dir) {
  listenerCall(N, event, dir);
}

const kpListenerFcn kListeners[kListenerCount] = {listener<0>, listener<1>, listener<2>,
                                                  listener<3>};

// Acts once for each arming. With a countdown of 3 the first two matching callbacks only lower it
// to 2 and 1; the third reaches 0 and runs the action, and later ones stop at the first countdown
// test. The action gets a null directory, so it works on the main path.
void callHook(bxtest::Callback which, const char* /*name*/) {
  if (state == nullptr || static_cast<int>(which) != state->hookCallback) return;
  if (state->hookCountdown <= 0 || --state->hookCountdown != 0) return;
  runNestedAction(state->hookAction, state->hookArg, kpDir());
}

// An action can raise events and callbacks that lead back here. The depth limit of 3 bounds that
// recursion, and the budget, set to 12 for an input, bounds the total. The switch must be left by
// break, not return, or the depth would never come down again.
void runNestedAction(uint8_t action, uint8_t arg, const kpDir& dir) {
  if (state->budget <= 0 || state->depth >= 3) return;
  --state->budget;
  ++state->depth;
  trace("  nested action %d (arg %d) at depth %d\n", action % 16, arg, state->depth);
  kpPath path = dir.get() != nullptr ? kpGetPathOfDir(dir) : state->path;
  static const char* const kNames[] = {"/a", "/b", "/c", "/a/sub", "/nope", "/r/toolbox/t1"};
  // The low and high parts of arg work together in case 1: 2 picks "/c" and adds it at the
  // beginning, while 0x80, which is 128 and also leaves 2 modulo 6, picks "/c" and adds it at the
  // end.
  const char* name = kNames[arg % countOf(kNames)];
  switch (action % 16) {
    case 0:
      break;
    case 1:
      kpAddDir(path, name, (arg & 0x80) ? kpAddAtEnd : kpAddAtBeginning);
      break;
    case 2:
      kpRemoveDir(dir);
      break;
    case 3:
      kpRemovePath(path);
      break;
    case 4:
      kpRefreshAllDirectories(path, static_cast<kpDirRefreshType>(arg % 5));
      break;
    case 5:
      kpRefreshDirectory(dir, static_cast<kpDirRefreshType>(arg % 5));
      break;
    case 6:
      kpSetCWDName(path, name);
      break;
    case 7:
      kpReplacePath(path, (arg & 1) ? "/b:/a" : "/c");
      break;
    case 8:
      kpHideCWD(path, arg & 1);
      break;
    case 9:
      // Keeps the event's directory beyond the listener call, so later steps can use it after the
      // directory has gone.
      state->handles[arg % kHandleSlots] = dir;
      break;
    case 10: {
      // The slot may be empty, or may hold the search whose find-next call led here, in which case
      // that search is advanced from inside itself.
      kpSearch* search = state->searches[arg % kSearchSlots];
      kpDir found;
      char* buffer = static_cast<char*>(malloc(KP_FULL_NAME_BUFFER_SIZE));
      kpFindNextFile(search, &found, buffer);
      free(buffer);
      break;
    }
    case 11:
      kpDeleteNonExistentDirectories(path);
      break;
    case 12:
      fuzzhost::remove(name);
      break;
    case 13:
      kpFreeze(dir);
      break;
    case 14:
      kpSetAllChanged(path);
      kpRefreshAllDirectories(path, kpRefreshIfChanged);
      break;
    case 15:
      kpDestroySearch(&state->searches[arg % kSearchSlots]);
      break;
  }
  --state->depth;
}

// ---- Searches.

kpSearch* createSearch(Input& in) {
  // These six bytes are read in the same order for every kind, so changing only the first byte of
  // an input keeps the name, extensions, read check, case rule and path. Directory and file names
  // are drawn afterwards, by the cases that need them.
  uint8_t kind = in.u8();
  const char* name = pickSearchName(in);
  const char** extensions = kExtensionLists[in.u8() % countOf(kExtensionLists)];
  kpReadCheck readCheck = (in.u8() & 1) ? kpNoReadCheck : kpCheckReadable;
  kpCaseSensitivity caseSensitivity = static_cast<kpCaseSensitivity>(in.u8() % 5);
  kpPath& path = pickPath(in);
  switch (kind % 10) {
    case 0:
      return kpCreateAllSearchIterator(path, name, extensions, readCheck, caseSensitivity);
    case 1:
      return kpCreateDirSearchIterator(pickDir(in), name, extensions, readCheck, caseSensitivity);
    case 2:
      return kpCreatePrivateSearchIterator(pickDir(in), name, extensions, readCheck,
                                           caseSensitivity);
    case 3:
      return kpCreateVisibleSearchIterator(pickDir(in), name, extensions, readCheck,
                                           caseSensitivity);
    case 4:
      return kpCreateDirnameVisibleSearchIterator(path, pickDirName(in).c_str(), name, extensions,
                                                  readCheck, caseSensitivity);
    case 5: {
      std::string file = pickDirName(in) + "/" + kBaseNames[in.u8() % countOf(kBaseNames)] + ".k";
      return kpCreateFilenameVisibleSearchIterator(path, file.c_str(), name, extensions, readCheck,
                                                   caseSensitivity);
    }
    case 6:
      return kpCreateDirnameSearchIterator(path, pickDirName(in).c_str(), name, extensions,
                                           readCheck, caseSensitivity);
    case 7:
      // The second path goes in as it stands, which includes a null handle when none has been
      // made.
      return kpCreatePathOnlySearchIterator(path, state->second, name, extensions, readCheck,
                                            caseSensitivity);
    case 8:
      return kpCreateMethodSearchIterator(path, name, extensions, readCheck, caseSensitivity);
    default:
      return kpCreateAllSearch(path, name, extensions, readCheck);
  }
}

// Name buffers are heap blocks of exactly the promised size, so that the
// sanitizer sees a byte written past them.
struct NameBuffer {
  // Starts as an empty string because findNext measures the text after every call, including
  // kpFindNextDir, which is not given the buffer.
  NameBuffer() : text(static_cast<char*>(malloc(KP_FULL_NAME_BUFFER_SIZE))) { text[0] = '\0'; }
  ~NameBuffer() { free(text); }
  char* text;
};

void findNext(Input& in) {
  kpSearch* search = state->searches[in.u8() % kSearchSlots];
  // One byte holds three choices: modulo 5 the function, the top three bits the number of extra
  // calls, and bit 0x10 whether found directories go to the pool. 0x52 is 82, so it calls
  // kpFindNextFileBounded (82 % 5 is 2) three times (1 + 2) and stores what it finds.
  uint8_t how = in.u8();
  int repeat = 1 + (how >> 5);
  for (int i = 0; i < repeat; ++i) {
    NameBuffer name;
    kpDir found;
    switch (how % 5) {
      case 0:
        kpFindNextFile(search, &found, name.text);
        break;
      case 1:
        kpFindNextUnspecified(search, &found, name.text);
        break;
      case 2:
        kpFindNextFileBounded(search, &found, name.text);
        break;
      case 3:
        kpFindNextDir(search, &found);
        break;
      default:
        kpFindNextSubdirectory(search, &found, name.text);
        break;
    }
    // The terminator has to lie inside the buffer, so a length equal to the buffer size is already
    // an error.
    if (strlen(name.text) >= KP_FULL_NAME_BUFFER_SIZE) abort();
    if (found.get() != nullptr && (how & 0x10)) store(in, found);
  }
}

// ---- The toolbox cache.

void cacheStep(Input& in) {
  // The root choice uses a bit outside the modulo: 5 loads the cache with root "/r", while 1 loads
  // it with "/elsewhere".
  uint8_t how = in.u8();
  switch (how % 4) {
    case 0:
      kpWritePathToCacheFile(pickPath(in), state->cacheFile.c_str());
      break;
    case 1:
      kpUseToolboxCache(pickPath(in), state->cacheFile.c_str(), (how & 4) ? "/r" : "/elsewhere",
                        false);
      break;
    case 2:
      kpRevertFromToolboxCache(pickPath(in));
      break;
    default:
      // Does a whole round trip in one step. The order matters: the load needs the file just
      // written, and "/r/toolbox/t1" is added and refreshed only after the load, while the cache
      // may be answering for it.
      kpWritePathToCacheFile(state->path, state->cacheFile.c_str());
      kpUseToolboxCache(state->path, state->cacheFile.c_str(), "/r", false);
      kpAddDir(state->path, "/r/toolbox/t1", kpAddAtEnd);
      kpRefreshAllDirectories(state->path, kpRefreshForceFrozen);
      break;
  }
}

// ---- Queries that only read.

void query(Input& in) {
  // Most results are dropped, since the aim is to make the calls in odd states. Faults show as a
  // failed length check here, a sanitizer report or a broken invariant after the step.
  uint8_t how = in.u8();
  kpPath& path = pickPath(in);
  switch (how % 10) {
    case 0: {
      unsigned int size = in.u8() % 6;
      // Sizes around the exact fit: for a name of 4 characters this gives 4, 5 or 6 bytes, and 5
      // is the smallest that holds the name and its terminator. Without this line the size is 0 to
      // 5.
      if (in.u8() & 1) size = static_cast<unsigned int>(state->cwd.size() + (in.u8() % 3));
      char* buffer = static_cast<char*>(malloc(size));
      char* result = kpGetCWDName(path, buffer, size);
      if (result != nullptr && strlen(result) >= size) abort();
      free(buffer);
      break;
    }
    case 1:
      kpIsCWDOnPath(path);
      kpIsPathDirAlsoCWD(pickDir(in));
      break;
    case 2:
      kpCheckIsDir(path, pickTreeEntry(in, false).c_str());
      break;
    case 3: {
      kpTimeStamp_tag* ts = kpCreateTimeStamp();
      std::string name = pickTreeEntry(in, false);
      kpGetTimeStamp(path, name.c_str(), ts);
      kpHasFileChanged(pickDir(in), name.c_str(), ts, static_cast<kpTimeStampUpdate>(in.u8() & 1));
      kpDestroyTimeStamp(ts);
      break;
    }
    case 4: {
      // About one call in four gets a buffer of 0 to 2 bytes; the others get the full size.
      int size = in.u8() % 4 == 0 ? in.u8() % 3 : KP_FULL_NAME_BUFFER_SIZE;
      char* buffer = static_cast<char*>(malloc(static_cast<size_t>(size)));
      const char* className = kClassNames[in.u8() % countOf(kClassNames)];
      kpGetClassFile(path, className, buffer, size, kExt1);
      kpDoesClassFileExist(path, className, kExtensionLists[in.u8() % countOf(kExtensionLists)]);
      free(buffer);
      break;
    }
    case 5: {
      NameBuffer name;
      kpDir found;
      kpFindFirstFileInAll(path, pickSearchName(in), kExt1, kpCheckReadable, &found, name.text);
      kpFindFirstFileVisibleToDir(pickDir(in), pickSearchName(in), kExt1, kpNoReadCheck, &found,
                                  name.text);
      kpFindFirstFileVisibleToFile(path, pickTreeEntry(in, false).c_str(), pickSearchName(in),
                                   nullptr, kpCheckReadable, &found, name.text);
      break;
    }
    case 6: {
      kpDir dir = pickDir(in);
      // The flag is independent of the case: 6 and 16 both arrive here, but only 16 has bit 0x10
      // set and asks for method directories.
      kpDir next = (how & 0x10) ? kpGetMethodDirs(dir, pickHandle(in))
                                : kpGetPackageDirs(dir, pickHandle(in));
      store(in, next);
      store(in, kpGetNextMethodDir(dir));
      store(in, kpGetNextMethodClassDir(dir, kClassNames[in.u8() % countOf(kClassNames)],
                                        static_cast<kpCaseSensitivity>(in.u8() % 4)));
      break;
    }
    case 7: {
      kpDir dir = pickDir(in);
      store(in, kpGetParentDir(dir));
      store(in, kpGetPrivateDir(dir));
      store(in, kpGetPathDir(dir));
      store(in, kpGetNextPathDir(dir));
      store(in, kpSelectDirFirstOnPath(dir, pickHandle(in)));
      break;
    }
    case 8:
      kpIsFileClassdef(path, pickTreeEntry(in, false).c_str());
      kpGetNumPathDirs(path);
      kpLookupPathname(path);
      break;
    default: {
      kpDir dir = pickDir(in);
      NameBuffer name;
      kpGetDirName(dir, name.text);
      kpGetDirNameLen(dir);
      kpGetBaseDirName(dir);
      kpIsAbsoluteDir(dir);
      kpIsFrozen(dir);
      kpTimeStamp_tag* ts = kpCreateTimeStamp();
      kpGetTimeStampFromDir(dir, name.text, ts);
      kpDestroyTimeStamp(ts);
      break;
    }
  }
}

// ---- A refreshed path against one built afresh.

void require(const std::string& problem);

// Looks through package, class and private directories at every depth. One frozen directory far
// below an ordinary path entry may still hold an older listing, which a newly built path would not
// share.
bool anyFrozen(PathAllDirItemInfo* dir) {
  if (dir->refreshState == DirFrozen) return true;
  for (PathPackageDirItemInfo* package : dir->packageDirs) {
    if (anyFrozen(package)) return true;
  }
  for (PathClassDirItemInfo* cls : dir->classDirs) {
    if (anyFrozen(cls)) return true;
  }
  return dir->privateDir != nullptr && anyFrozen(dir->privateDir);
}

std::vector<std::string> listedDirNames(const kpPath& path) {
  std::vector<std::string> names;
  kpDir dir = kpGetNextPathDir(kpGetNullDir(path));
  // The guard ends the walk after 1000 entries, so a list that links back to itself gives a long
  // result instead of a hang.
  for (int guard = 0; kpGetDirType(dir) != kpDirNone && guard < 1000; ++guard) {
    char name[kFullNameBufferSize + 64] = {0};
    names.push_back(kpGetDirName(dir, name));
    dir = kpGetNextPathDir(dir);
  }
  return names;
}

// After a forced refresh, the fuzzed path answers as a new path over the
// same directories, wherever a new path can be built in the same state:
// no directory frozen or relative, the current directory shown, no cache,
// no action run from listeners or callbacks meanwhile, no failing
// allocation.
void compareWithFresh(bool allocationsFail) {
  kpPath path = state->path;
  if (allocationsFail || path.get() == nullptr || !path.get()->valid ||
      path.get()->hasFlag(kCwdHidden) || kpInToolboxCacheMode()) {
    return;
  }
  int budget = state->budget;
  // With no budget, listeners and callbacks cannot edit the path during the refresh or while the
  // fresh path is built. The early return comes before this point, so the single restore at the
  // end is enough; a new return in between would leave nested actions switched off for the rest of
  // the input.
  state->budget = 0;
  kpRefreshAllDirectories(path, kpRefreshForce);
  // Read again, because the check above was made before the refresh.
  bool usable = path.get()->valid;
  kpDir dir = kpGetNextPathDir(kpGetNullDir(path));
  for (int guard = 0; usable && kpGetDirType(dir) != kpDirNone && guard < 1000; ++guard) {
    usable = kpIsAbsoluteDir(dir) && !anyFrozen(dir.get());
    dir = kpGetNextPathDir(dir);
  }
  if (usable) {
    std::vector<std::string> names = listedDirNames(path);
    kpCaseSensitivity rule = kpGetPathCaseSensitivity(path) ? kpCaseSensitive : kpCaseInsensitive;
    kpPath fresh = kpCreatePathWithPreFrozen(0, "fuzz-fresh", nullptr, rule, false);
    // Entry 0 is the current directory, which a new path brings with it, so only the entries after
    // it are added.
    for (size_t i = 1; i < names.size() && fresh.get() != nullptr; ++i) {
      kpAddDir(fresh, names[i].c_str(), kpAddAtEnd);
    }
    // The descriptions are compared only if both paths list the same directories in the same
    // order. A name the new path did not take as given ends the comparison without a report.
    if (fresh.get() != nullptr && listedDirNames(fresh) == names) {
      trace("  compared with a fresh path\n");
      std::string lived = bxtest::describePath(path, true);
      std::string afresh = bxtest::describePath(fresh, true);
      if (lived != afresh) {
        fprintf(stderr, "refreshed path:\n%s\nfresh path:\n%s\n", lived.c_str(), afresh.c_str());
        require("a refreshed path answers unlike a fresh one");
      }
    }
    kpRemovePath(fresh);
  }
  state->budget = budget;
}

// ---- One step.

bool allocationsFailing = false;  // a step is running under case 32

void step(Input& in) {
  // The byte is reduced modulo 35, with 33 falling to the default. Adding a case or changing the
  // 35 gives the bytes of saved inputs other meanings, so old reproducers would no longer replay
  // the same steps.
  uint8_t op = in.u8();
  trace("step %d at byte %zu\n", op % 35, in.at - 1);
  switch (op % 35) {
    case 0:
      if (fuzzhost::size() < kMaxTreeNodes) fuzzhost::addFile(pickTreeEntry(in, false));
      break;
    case 1:
      if (fuzzhost::size() < kMaxTreeNodes) fuzzhost::addDir(pickTreeEntry(in, true));
      break;
    case 2: {
      std::vector<std::string> names = treeNames();
      // "/" is among the names, but fuzzhost::remove ignores it, so the list is not empty here.
      fuzzhost::remove(names[in.u8() % names.size()]);
      break;
    }
    case 3: {
      std::vector<std::string> names = treeNames();
      fuzzhost::touch(names[in.u8() % names.size()]);
      break;
    }
    case 4:
      store(in, kpAddDir(pickPath(in), pickDirName(in).c_str(),
                         static_cast<kpDirAddLocn>(in.u8() % 3)));
      break;
    case 5:
      store(in, kpAddDirsString(pickPath(in), pickList(in).c_str(),
                                static_cast<kpDirAddLocn>(in.u8() & 1)));
      break;
    case 6: {
      std::vector<std::string> names;
      int count = in.u8() % 4;
      for (int i = 0; i < count; ++i) names.push_back(pickDirName(in));
      // Pointers are taken only after names is complete, because growing the vector could move its
      // strings and leave earlier pointers dangling. About one entry in eight is null, and an
      // empty array is passed as a null pointer with count 0.
      std::vector<const char*> array;
      for (auto& name : names) array.push_back(in.u8() % 8 == 0 ? nullptr : name.c_str());
      store(in,
            kpAddDirsArray(pickPath(in), array.empty() ? nullptr : array.data(),
                           static_cast<int>(array.size()), static_cast<kpDirAddLocn>(in.u8() & 1)));
      break;
    }
    case 7:
      kpRemoveDir(pickDir(in));
      break;
    case 8:
      kpReplacePath(pickPath(in), pickList(in).c_str());
      break;
    case 9:
      kpDeleteNonExistentDirectories(pickPath(in));
      break;
    case 10:
      // The temporary string lives until the end of the full expression, so its text stays valid
      // for the whole call.
      kpSetCWDName(pickPath(in), (in.u8() % 16 == 0) ? nullptr : pickDirName(in).c_str());
      break;
    case 11:
      kpHideCWD(pickPath(in), in.u8() & 1);
      break;
    case 12:
      if (in.u8() & 1) {
        kpFreeze(pickDir(in));
      } else {
        kpUnFreeze(pickDir(in));
      }
      break;
    case 13:
      kpRefreshDirectory(pickDir(in), static_cast<kpDirRefreshType>(in.u8() % 5));
      break;
    case 14:
      kpRefreshAllDirectories(pickPath(in), static_cast<kpDirRefreshType>(in.u8() % 5));
      break;
    case 15:
      if (in.u8() & 1) {
        store(in, kpSetDirChanged(pickPath(in), pickDirName(in).c_str()));
      } else {
        kpSetDirChanged(pickDir(in));
      }
      break;
    case 16:
      store(in, kpSetFullnameChanged(pickPath(in), pickTreeEntry(in, in.u8() & 1).c_str()));
      break;
    case 17:
      store(in, kpSetDirRemoved(pickPath(in), pickTreeEntry(in, in.u8() & 1).c_str()));
      break;
    case 18:
      if (in.u8() & 1) {
        kpSetAllChanged(pickPath(in));
      } else {
        kpChangedUnknownDir(pickPath(in));
      }
      break;
    case 19:
    case 20: {
      kpSearch*& slot = state->searches[in.u8() % kSearchSlots];
      // The slot's old search is destroyed before the pointer is replaced; otherwise nothing would
      // refer to it any more and its blocks would count as a leak.
      kpDestroySearch(&slot);
      slot = createSearch(in);
      break;
    }
    case 21:
    case 22:
    case 23:
      findNext(in);
      break;
    case 24:
      kpDestroySearch(&state->searches[in.u8() % kSearchSlots]);
      break;
    case 25: {
      int which = in.u8() % kListenerCount;
      ListenerConfig& config = state->listeners[which];
      config.events = static_cast<uint16_t>(in.u8() | (in.u8() << 8));
      config.action = in.u8();
      config.arg = in.u8();
      // Cancelling first leaves at most one registration for each slot, which is all releaseAll
      // can cancel. The new events and action are already in place, so they apply from the moment
      // of registration.
      kpCancelPathInterest(state->interests[which]);
      state->interests[which] = kpRegisterPathInterest(pickPath(in), kListeners[which]);
      break;
    }
    case 26:
      kpCancelPathInterest(state->interests[in.u8() % kListenerCount]);
      break;
    case 27:
      state->hookCallback = in.u8() % 6;
      state->hookCountdown = 1 + in.u8() % 8;
      state->hookAction = in.u8();
      state->hookArg = in.u8();
      break;
    case 28:
      cacheStep(in);
      break;
    case 29: {
      // Remove the path (keeping a handle on it) and, on request, make a
      // new one of the same name; or make the second path.
      uint8_t how = in.u8();
      // Odd values remove the main path; 7 also rebuilds it with "/r/toolbox" pre-frozen, and 3
      // without a prefix. With 1 it stays removed, and later steps run on it in that state.
      if (how & 1) {
        state->removed = state->path;
        kpRemovePath(state->path);
        if (how & 2) {
          state->path = kpCreatePathWithPreFrozen(0, "fuzz", (how & 4) ? "/r/toolbox" : nullptr,
                                                  kpCaseSensitive, false);
        }
      } else if (state->second.get() == nullptr) {
        state->second =
            (how & 2) ? kpCreatePath(0, "second")
                      : kpCreatePathWithPreFrozen(0, "second", nullptr, kpCaseInsensitive, false);
      } else {
        kpRemovePath(state->second);
      }
      break;
    }
    case 30:
      kpSetCaseSensitivity(pickPath(in), in.u8() & 1);
      break;
    case 31:
      query(in);
      break;
    case 32: {
      // The next allocation requests of one step: one of them fails.
      uint64_t nth = 1 + in.u8() % 48;
      // The request number is 1 to 48, so a step that allocates less than that runs without a
      // failure.
      if (allocationFailures) hostFailAllocationAt(nth);
      allocationsFailing = allocationFailures;
      // The nested step is read from the following bytes and may be another case 32. The recursion
      // ends because each level consumes input, and the zeros past the end decode as case 0.
      step(in);
      allocationsFailing = false;
      // Disarms a failure the step did not reach, which would otherwise strike in checkAll or in a
      // later step.
      hostFailAllocationAt(0);
      break;
    }
    case 34:
      compareWithFresh(allocationsFailing);
      break;
    default:
      kpSetDirectoryReloadMessages(pickPath(in), in.u8() & 1);
      break;
  }
}

// ---- Invariants (the shared structural checks).

void require(const std::string& problem) {
  // The checks return an empty string when all is well. Aborting makes the fuzzer record the input
  // as a crash.
  if (problem.empty()) return;
  fprintf(stderr, "invariant broken: %s\n", problem.c_str());
  abort();
}

// Removed and never-created paths are checked as well, so the shared checks must accept null and
// invalid handles. This runs after an allocation failure has been disarmed, not while it is
// pending.
void checkAll() {
  require(bxtest::checkPath(state->path));
  require(bxtest::checkPath(state->second));
  require(bxtest::checkPath(state->removed));
  require(bxtest::checkPath(state->anchor));
  for (const kpDir& dir : state->handles) require(bxtest::checkDirHandle(dir));
  require(bxtest::checkRegisteredPaths());
}

// ---- The fixed part of the tree every input starts from.

void buildTree() {
  // Drops the edits of the previous input. Adding a file makes its missing parents, so only
  // directories that hold no file have to be added by name.
  fuzzhost::reset();
  const char* const kTree[] = {"/a/f.k",
                               "/a/g.p",
                               "/a/Foo.k",
                               "/a/@Foo/Foo.k",
                               "/a/@Foo/m.k",
                               "/a/@Foo/private/pm.k",
                               "/a/+p/f.k",
                               "/a/+p/@Q/Q.k",
                               "/a/+p/+q/h.k",
                               "/a/+p/private/pp.k",
                               "/a/private/f.k",
                               "/a/private/pf.k",
                               "/b/f.k",
                               "/b/foo.k",
                               "/b/@Foo/Foo.k",
                               "/b/m.p",
                               "/c/f.txt",
                               "/r/toolbox/t1/f.k",
                               "/r/toolbox/t1/t.k",
                               "/r/toolbox/t1/@T/T.k",
                               "/r/toolbox/t1/+tp/tf.k",
                               "/r/toolbox/t1/private/tp.k",
                               "/r/toolbox/t2/g.k"};
  for (const char* file : kTree) fuzzhost::addFile(file);
  fuzzhost::addDir("/a/sub");
  fuzzhost::addDir("/b/sub");
  // A directory whose name looks like a file with a searched extension.
  fuzzhost::addDir("/c/x.k");
  fuzzhost::addDir("/r/toolbox/t1/sub");
  fuzzhost::addFile(join(processCwd, "f.k"));
  fuzzhost::addFile(join(processCwd, "cw.k"));
}

void releaseAll(int64_t blocksBefore) {
  // Searches and listeners go before kpTerminate, so no listener runs an action while the paths
  // are torn down. The directory and path handles are cleared after it but before the count,
  // because a handle still held could keep host blocks in use.
  for (kpSearch*& search : state->searches) kpDestroySearch(&search);
  for (kpRegisteredInterest& interest : state->interests) {
    kpCancelPathInterest(interest);
    interest = kpRegisteredInterest();
  }
  kpTerminate();
  for (kpDir& dir : state->handles) dir = kpDir();
  state->path = kpPath();
  state->second = kpPath();
  state->removed = kpPath();
  state->anchor = kpPath();
  // The cache tree is process-wide: free it (the path handle is null).
  kpRevertFromToolboxCache(kpPath());
  if (hostAllocStats().blocksInUse != blocksBefore) {
    fprintf(stderr, "leak: %lld host blocks in use, %lld before the input\n",
            static_cast<long long>(hostAllocStats().blocksInUse),
            static_cast<long long>(blocksBefore));
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The callbacks have to be in place before the first path is created, so this is done before any
  // input runs.
  fuzzhost::install();
  char buffer[4096];
  processCwd = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
  tracing = getenv("FUZZ_STATEFUL_TRACE") != nullptr;
  allocationFailures = getenv("FUZZ_STATEFUL_NO_ALLOC_FAILURES") == nullptr;
  // The process number keeps fuzzers running side by side from writing each other's cache file.
  snprintf(cacheFileName, sizeof cacheFileName, "/tmp/bxkpath-fuzz-stateful-%d.xml",
           static_cast<int>(getpid()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Input in{data, size};
  // Bit 0 asks for the anchor path, bits 1 and 2 choose how the main path is made, bit 3 adds the
  // first directories and bit 7 removes the working directory from the tree. 0x0D is 13: an
  // anchor, then (13 >> 1) % 4 = 2, a case-insensitive path with "/r/toolbox" pre-frozen, then the
  // three directories.
  uint8_t config = in.u8();
  buildTree();
  if (config & 0x80) fuzzhost::remove(processCwd);  // no current directory at creation
  kpEnableToolboxCacheDiagnosticTrace(false);
  kpEnableToolboxCacheDiagnosticStatusReport(false);
  fuzzhost::setCallHook(callHook);

  // Counted before any path exists, so whatever the paths, searches and cache take must be given
  // back by the end.
  int64_t blocksBefore = hostAllocStats().blocksInUse;
  State local;
  state = &local;
  local.cwd = processCwd;
  local.cacheFile = cacheFileName;
  local.budget = 12;
  // The anchor has to be created before the main path, since the first path created is the one
  // that owns the working directory.
  if (config & 1)
    local.anchor = kpCreatePathWithPreFrozen(0, "anchor", nullptr, kpCaseSensitive, false);
  switch ((config >> 1) % 4) {
    case 0:
      local.path = kpCreatePathWithPreFrozen(0, "fuzz", nullptr, kpCaseSensitive, false);
      break;
    case 1:
      local.path = kpCreatePath(0, "fuzz");
      break;
    case 2:
      local.path = kpCreatePathWithPreFrozen(0, "fuzz", "/r/toolbox", kpCaseInsensitive, false);
      break;
    default:
      // The prefix differs in case from the tree's "/a", which brings the case rule into the
      // prefix comparison.
      local.path = kpCreatePathWithPreFrozen(0, "fuzz", "/A", kpCasePathSetting, true);
      break;
  }
  if (config & 8) kpAddDirsString(local.path, "/a:/b:/r/toolbox/t1", kpAddAtEnd);
  // Checked once before the first step, so a fault made during creation is not put down to that
  // step.
  checkAll();
  for (int i = 0; i < kMaxSteps && !in.done(); ++i) {
    step(in);
    checkAll();
  }
  // Taken away before the release, so no host callback can start an action on handles that are
  // being dropped.
  fuzzhost::setCallHook(nullptr);
  releaseAll(blocksBefore);
  // local ends with this function, so the pointer must not outlast it.
  state = nullptr;
  return 0;
}
