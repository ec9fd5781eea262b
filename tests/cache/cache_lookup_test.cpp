// Lookups in a loaded toolbox cache: the prefix test, the tree search that
// starts at the last hit, the four cache-backed callbacks and their trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache/cache_fixture.h"

namespace {

using bxtest::Callback;
using cachetest::CacheTest;
using cachetest::Listing;

// The nested elements come first, so sig lists @filt, private, a.k and sub in that order, and the
// tree has three directories below its root.
const std::string kSigBody =
    " <D name=\"sig\">\n"
    "  <D name=\"sig/@filt\">\n"
    "   <C name=\"filt.k\"/>\n"
    "  </D>\n"
    "  <D name=\"sig/private\">\n"
    "   <F name=\"p.k\"/>\n"
    "  </D>\n"
    "  <F name=\"a.k\"/>\n"
    "  <d name=\"sub\"/>\n"
    " </D>\n";

// Four top-level directories, two of them with nested elements.
const std::string kSiblingsBody =
    "<D name=\"a\">\n<D name=\"a/@p\">\n</D>\n<D name=\"a/+q\">\n</D>\n</D>\n"
    "<D name=\"b\">\n<D name=\"b/@r\">\n</D>\n</D>\n"
    "<D name=\"c\">\n<F name=\"c.k\"/>\n</D>\n"
    "<D name=\"d\">\n<F name=\"d.k\"/>\n</D>\n";

class CacheLookup : public CacheTest {
 protected:
  // Creates a path, loads body as its cache and checks that this worked. Messages and recorded
  // calls are dropped at the end, so a test sees what its own lookups cause.
  kpPath load(const std::string& body, const char* root = "/r",
              kpCaseSensitivity sensitivity = kpCaseSensitive) {
    kpPath path = kpCreatePathWithPreFrozen(0, "lookup", "/r/toolbox", sensitivity, false);
    kpUseToolboxCache(path, wrappedCacheFile(body).c_str(), root, false);
    EXPECT_TRUE(kpInToolboxCacheMode());
    host().clearMessages();
    host().resetCalls();
    return path;
  }
  // The revert report's NumCompares line.
  static std::string comparesReported(const kpPath& path) {
    // The count is taken from the report that a revert prints, so calling this ends the cache and
    // must come after a test's last lookup. It also leaves the status report on.
    kpEnableToolboxCacheDiagnosticStatusReport(true);
    host().clearMessages();
    kpRevertFromToolboxCache(path);
    std::string text = diagText();
    size_t at = text.find("\tNumCompares = ");
    // NumCompares is the last line of the report, so the rest of the text is that line. If it is
    // missing, the whole text is returned and shows up in the failed comparison.
    return at == std::string::npos ? text : text.substr(at);
  }
};

// Matching needs the slash that ends the prefix. /r/toolbox/sig has it and is searched; /r/toolbox
// lacks it and goes to the host without counting as a request.
TEST_F(CacheLookup, OnlyNamesBelowThePrefixWithItsSlashAreLookedUp) {
  kpPath path = load(kSigBody);
  host().addTree({"/r/toolbox/sig/", "/r/toolbox/x.k"});
  EXPECT_EQ(readThrough(path, "/r/toolbox/sig").names,
            (std::vector<std::string>{"@filt", "private", "a.k", "sub"}));
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
  // No final '/': not below the prefix, so the default callback answers.
  EXPECT_EQ(readThrough(path, "/r/toolbox").names,
            (std::vector<std::string>{".", "..", "sig", "x.k"}));
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox"), 1u);
  EXPECT_EQ(toolboxCache().totalDirLookupRequests, 1);
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

// A miss in the tree does not mean that the directory is absent: the host is asked and its listing
// is returned. The miss itself is reported once a toggle is on.
TEST_F(CacheLookup, ADirectoryBelowThePrefixThatTheTreeLacksGoesToTheDefault) {
  kpPath path = load(kSigBody);
  host().addTree({"/r/toolbox/other/o.k"});
  EXPECT_EQ(readThrough(path, "/r/toolbox/other").names,
            (std::vector<std::string>{".", "..", "o.k"}));
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/other"), 1u);
  EXPECT_TRUE(diagnostics().empty()) << diagText();  // toggles off

  kpEnableToolboxCacheDiagnosticStatusReport(true);
  readThrough(path, "/r/toolbox/other");
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{"/r/toolbox/other not found in Toolbox Path Cache\n"}));
}

// The flag given to the load outlives it: a later miss is reported although both toggles are off.
TEST_F(CacheLookup, ReportLoadTimeAlsoReportsDirectoriesTheTreeLacks) {
  kpPath path = kpCreatePathWithPreFrozen(0, "lookup", "/r/toolbox", kpCaseSensitive, false);
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), "/r", true);
  host().clearMessages();
  readThrough(path, "/r/toolbox/other");
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{"/r/toolbox/other not found in Toolbox Path Cache\n"}));
}

// The order of the first three reads matters, since a hit is where the next search starts. The
// first read has no earlier hit and uses the index; the second succeeds from sig, which adds the
// Cache-Cached line.
TEST_F(CacheLookup, TheTraceFollowsEveryLookup) {
  kpPath path = load(kSigBody);
  kpEnableToolboxCacheDiagnosticTrace(true);

  readThrough(path, "/r/toolbox/sig");  // from the root, through the index: sig
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{
                               "Looking for contents of /r/toolbox/sig...\n",
                               "    Cache search for /r/toolbox/sig...",
                               "  Success, 1 compares.\n",
                           }));
  host().clearMessages();
  readThrough(path, "/r/toolbox/sig/@filt");  // from sig: sig, sig/@filt
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{
                               "Looking for contents of /r/toolbox/sig/@filt...\n",
                               "    Cache search for /r/toolbox/sig/@filt...",
                               "  Cache-Cached",
                               "  Success, 2 compares.\n",
                           }));
  host().clearMessages();
  // This search fails from the last hit and from the root. It then prints the not-found line and
  // passes the question to the default callback.
  readThrough(path, "/r/toolbox/none");
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{
                               "Looking for contents of /r/toolbox/none...\n",
                               "    Cache search for /r/toolbox/none...",
                               "\n    Cache search failure, ",
                               "    Failed.\n",
                               "/r/toolbox/none not found in Toolbox Path Cache\n",
                               " not in cache...",
                           }));
  host().clearMessages();
  // No search begins here, so the search line and the not-found line are both absent. The message
  // gives the prefix and its length, 11.
  readThrough(path, "/elsewhere");
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{
                               "Looking for contents of /elsewhere...\n",
                               "\n    Did not match cache prefix /r/toolbox/ (11)",
                               "    Failed.\n",
                               " not in cache...",
                           }));
}

// A search from the last hit goes on to later siblings, so directories read in file order are
// found without going back to the root.
TEST_F(CacheLookup, SiblingsRequestedInFileOrderAreFoundFromTheLastHit) {
  kpPath path = load(kSiblingsBody);
  kpEnableToolboxCacheDiagnosticTrace(true);
  EXPECT_EQ(readThrough(path, "/r/toolbox/c").names, (std::vector<std::string>{"c.k"}));
  host().clearMessages();
  EXPECT_EQ(readThrough(path, "/r/toolbox/d").names, (std::vector<std::string>{"d.k"}));
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{
                               "Looking for contents of /r/toolbox/d...\n",
                               "    Cache search for /r/toolbox/d...",
                               "  Cache-Cached",
                               "  Success, 2 compares.\n",
                           }));
  kpEnableToolboxCacheDiagnosticTrace(false);
  // c from the root through the index (1); d from c: c, d (2).
  EXPECT_EQ(comparesReported(path), "\tNumCompares = 3\n");
}

// The search from the last hit covers its nested elements too. The hit itself is compared first,
// which is why b/@r costs 2.
TEST_F(CacheLookup, ADirectoryInsideTheLastHitIsFoundFromIt) {
  kpPath path = load(kSiblingsBody);
  readThrough(path, "/r/toolbox/b");     // the index: b (1)
  readThrough(path, "/r/toolbox/b/@r");  // b, b/@r (2)
  EXPECT_EQ(comparesReported(path), "\tNumCompares = 3\n");
}

// The search from the last hit does not go backwards. d has no later sibling and no nested
// element, so it fails after one compare and the index then finds c.
TEST_F(CacheLookup, AnEarlierSiblingIsFoundAgainFromTheRoot) {
  kpPath path = load(kSiblingsBody);
  readThrough(path, "/r/toolbox/d");  // from the root through the index (1)
  readThrough(path, "/r/toolbox/c");  // d alone (1), then from the root (1)
  EXPECT_EQ(toolboxCache().totalDirLookupHits, 2);
  EXPECT_EQ(comparesReported(path), "\tNumCompares = 3\n");
}

// From a/@p the search takes in the sibling a/+q but does not climb to b, a sibling of the parent.
// The fallback to the root finds b, which becomes the new last hit.
TEST_F(CacheLookup, TheLastHitDoesNotReachIntoItsParentsLaterSiblings) {
  kpPath path = load(kSiblingsBody);
  readThrough(path, "/r/toolbox/a/@p");  // the index (1)
  readThrough(path, "/r/toolbox/b");     // a/@p, a/+q (2), then the index (1)
  ASSERT_NE(toolboxCache().lastFoundNode, kNoCacheNode);
  EXPECT_STREQ(toolboxCache().cacheRoot->name(toolboxCache().lastFoundNode), "b");
  EXPECT_EQ(comparesReported(path), "\tNumCompares = 4\n");
}

// The setting applies to the prefix as well as to names in the tree: the case-sensitive path sends
// /R/TOOLBOX/SIG to the host, the other one finds it in the cache.
TEST_F(CacheLookup, NamesFollowThePathsCaseSetting) {
  kpPath exact = load(kSigBody);
  host().addTree({"/R/TOOLBOX/SIG/"});
  EXPECT_EQ(readThrough(exact, "/R/TOOLBOX/SIG").names, (std::vector<std::string>{".", ".."}));
  // The cache state is shared between paths, so the first path gives it up before the second one
  // loads.
  kpRevertFromToolboxCache(exact);
  kpRemovePath(exact);

  kpPath loose = load(kSigBody, "/r", kpCaseInsensitive);
  EXPECT_EQ(readThrough(loose, "/R/TOOLBOX/SIG").names,
            (std::vector<std::string>{"@filt", "private", "a.k", "sub"}));
  EXPECT_EQ(readThrough(loose, "/r/toolbox/Sig/@FILT").names, (std::vector<std::string>{"filt.k"}));
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
}

// ---- The directory test and accessibility.

TEST_F(CacheLookup, TheDirectoryTestAnswersFromTheTreeAndTheName) {
  // The table below shows the steps of the directory test: an extension gives false at once, a
  // name below the prefix is looked up in the tree, a class or private name is then accepted as it
  // stands, and what is left goes to the host.
  kpPath path = load(kSigBody);
  host().addTree({"/elsewhere/real/", "/elsewhere/file.k", "/r/toolbox/plain/"});
  struct Row {
    const char* name;
    bool directory;
    bool asksHost;
    bool looksUp;
  };
  // For example, /r/toolbox/@w misses in the tree, which counts as a lookup, and is then accepted
  // for its name without a host call. Private is accepted with its capital although this path is
  // case-sensitive.
  const Row rows[] = {
      {"/r/toolbox/sig", true, false, true},
      {"/r/toolbox/sig/@filt", true, false, true},
      {"/r/toolbox/sig/f.k", false, false, false},  // an extension: false at once
      {"/r/toolbox/plain", true, true, true},       // not in the tree: the host
      {"/r/toolbox/gone", false, true, true},
      {"/r/toolbox/@w", true, false, true},  // not in the tree, but a class name
      {"/elsewhere/@w", true, false, false},
      {"/elsewhere/Private", true, false, false},
      {"/elsewhere/real", true, true, false},
      {"/elsewhere/file.k", false, true, false},
      {"/elsewhere/nothing", false, true, false},
  };
  for (const Row& row : rows) {
    host().resetCalls();
    // The counter runs on from row to row, so the row's own lookups are the difference from this
    // value.
    int requests = toolboxCache().totalDirLookupRequests;
    EXPECT_EQ(path.get()->ioFcns.isDirectory(path, row.name), row.directory) << row.name;
    EXPECT_EQ(host().calls(Callback::IsDirectory), row.asksHost ? 1u : 0u) << row.name;
    EXPECT_EQ(toolboxCache().totalDirLookupRequests - requests, row.looksUp ? 1 : 0) << row.name;
  }
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

// The order of the lines depends on the name. Below the prefix the question is printed before the
// search; outside it, the mismatch lines come before the question.
TEST_F(CacheLookup, TheDirectoryTestTrace) {
  kpPath path = load(kSigBody);
  kpEnableToolboxCacheDiagnosticTrace(true);
  path.get()->ioFcns.isDirectory(path, "/r/toolbox/sig");
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{
                               "Is /r/toolbox/sig a directory?...\n",
                               "    Cache search for /r/toolbox/sig...",
                               "  Success, 1 compares.\n",
                           }));
  host().clearMessages();
  path.get()->ioFcns.isDirectory(path, "/elsewhere/@w");
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{
                               "\n    Did not match cache prefix /r/toolbox/ (11)",
                               "    Failed.\n",
                               "Is /elsewhere/@w a directory?...\n",
                           }));
}

// A name that the directory test accepts counts as accessible, and the host's dirAccessibility is
// asked about the others. The cached directories here therefore cost no host call.
TEST_F(CacheLookup, AccessibilityFollowsTheDirectoryTest) {
  kpPath path = load(kSigBody);
  host().addTree({"/elsewhere/denied/"});
  host().setAccessibility("/elsewhere/denied", kpDirPermissionDenied);
  EXPECT_EQ(path.get()->ioFcns.dirAccessibility(path, "/r/toolbox/sig"), kpDirAccessible);
  EXPECT_EQ(path.get()->ioFcns.dirAccessibility(path, "/r/toolbox/sig/private"), kpDirAccessible);
  EXPECT_EQ(host().calls(Callback::DirAccessibility), 0u);
  EXPECT_EQ(host().calls(Callback::IsDirectory), 0u);
  EXPECT_EQ(path.get()->ioFcns.dirAccessibility(path, "/r/toolbox/gone"), kpDirNonexistent);
  EXPECT_EQ(host().calls(Callback::DirAccessibility, "/r/toolbox/gone"), 1u);

  kpEnableToolboxCacheDiagnosticTrace(true);
  host().clearMessages();
  // A directory the host denies is not a cached one: isDirectory says it
  // exists, so it counts as accessible without asking dirAccessibility.
  EXPECT_EQ(path.get()->ioFcns.dirAccessibility(path, "/elsewhere/denied"), kpDirAccessible);
  EXPECT_EQ(path.get()->ioFcns.dirAccessibility(path, "/elsewhere/none"), kpDirNonexistent);
  // Compares the first and last lines alone, because the directory tests add their own trace in
  // between.
  std::vector<std::string> lines = diagnostics();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Is /elsewhere/denied accessible?...\n");
  EXPECT_EQ(lines.back(), "/elsewhere/none not in cache, using file system IsAccessible.\n");
}

// ---- Time stamps.

TEST_F(CacheLookup, OnlyNamesTheTreeAnswersReportTheTimeStampZero) {
  // The host holds the stamp 77 for names it should answer and 55 for names the tree should
  // answer, so a 55 in a result would mean that the host was asked about a cached name.
  kpPath path = load(kSigBody);
  host().addTree({"/r/toolbox/sig/a.k", "/r/toolbox/plain/p.k", "/elsewhere/@w/w.k",
                  "/elsewhere/private/", "/elsewhere/f.k"});
  for (const char* name : {"/r/toolbox/plain", "/r/toolbox/plain/p.k", "/elsewhere/@w",
                           "/elsewhere/@w/w.k", "/elsewhere/private", "/elsewhere/f.k"}) {
    host().setModificationTime(name, 77);
  }
  host().setModificationTime("/r/toolbox/sig", 55);
  host().setModificationTime("/r/toolbox/sig/a.k", 55);
  host().resetCalls();
  struct Row {
    const char* name;
    long stamp;
  };
  const Row rows[] = {
      {"/r/toolbox/sig", 0},  // a directory of the tree
      {"/r/toolbox/sig/@filt", 0},
      {"/r/toolbox/sig/private", 0},
      {"/r/toolbox/sig/a.k", 0},  // an entry directly inside one
      {"/r/toolbox/sig/private/p.k", 0},
      {"/r/toolbox/plain", 77},  // below the prefix, not in the tree
      {"/r/toolbox/plain/p.k", 77},
      {"/elsewhere/@w", 77},  // outside the prefix: always the host
      {"/elsewhere/@w/w.k", 77},
      {"/elsewhere/private", 77},
      {"/elsewhere/f.k", 77},
  };
  // Checks the number of host calls besides the value: none for a 0, one for a 77. The host's
  // isDirectory must stay unused in both cases.
  for (const Row& row : rows) {
    host().resetCalls();
    EXPECT_EQ(path.get()->ioFcns.modificationTime(path, row.name), row.stamp) << row.name;
    EXPECT_EQ(host().calls(Callback::ModificationTime), row.stamp == 0 ? 0u : 1u) << row.name;
    EXPECT_EQ(host().calls(Callback::IsDirectory), 0u) << row.name;
  }
}

// A dot in a directory's name does not keep it from the tree's answer: the
// "an extension is never a cached directory" shortcut belongs to the
// directory test alone.
TEST_F(CacheLookup, ACachedDirectoryWithADotInItsNameReportsTheTimeStampZero) {
  // a.b is at the top level, so its parent is not in the tree and it has to be found by its own
  // name. c.d and f.k have a.b as a cached parent.
  kpPath path = load("<D name=\"a.b\">\n<F name=\"f.k\"/>\n<D name=\"a.b/c.d\">\n</D>\n</D>\n");
  host().addTree({"/r/toolbox/a.b/f.k", "/r/toolbox/a.b/c.d/", "/r/toolbox/z.q/"});
  for (const char* name : {"/r/toolbox/a.b", "/r/toolbox/a.b/c.d", "/r/toolbox/z.q"}) {
    host().setModificationTime(name, 77);
  }
  struct Row {
    const char* name;
    long stamp;
  };
  const Row rows[] = {
      {"/r/toolbox/a.b", 0},      // its parent is no cached directory
      {"/r/toolbox/a.b/c.d", 0},  // inside a cached one anyway
      {"/r/toolbox/a.b/f.k", 0},
      {"/r/toolbox/z.q", 77},  // not in the tree
  };
  for (const Row& row : rows) {
    host().resetCalls();
    EXPECT_EQ(path.get()->ioFcns.modificationTime(path, row.name), row.stamp) << row.name;
    EXPECT_EQ(host().calls(Callback::ModificationTime), row.stamp == 0 ? 0u : 1u) << row.name;
  }
  // The directory test keeps its shortcut: false at once, no lookup.
  int requests = toolboxCache().totalDirLookupRequests;
  // The tree holds this name, yet the answer is false, and the unchanged request count shows that
  // no search took place.
  EXPECT_FALSE(path.get()->ioFcns.isDirectory(path, "/r/toolbox/a.b"));
  EXPECT_EQ(toolboxCache().totalDirLookupRequests, requests);

  // As a path directory's stamp, on a path that asks for stamps.
  kpPath open = kpCreatePathWithPreFrozen(0, "unfrozen", nullptr, kpCaseSensitive, false);
  // The load was made for the other path, so this one gets the cache callbacks by hand; they
  // answer from the same shared tree.
  kpSetIOFcns(open, cacheReadDirectory, cacheDirAccessibility, nullptr, cacheIsDirectory,
              cacheModificationTime);
  kpDir dir = kpAddDir(open, "/r/toolbox/a.b", kpAddAtEnd);
  ASSERT_NE(kpGetDirType(dir), kpDirNone);
  kpTimeStamp_tag stamp = {};
  ASSERT_TRUE(kpGetTimeStampFromDir(dir, "/r/toolbox/a.b", &stamp));
  // The host would have given 77, so another value shows that the stamp did not come from there.
  EXPECT_NE(stamp.stamp, 77);
}

TEST_F(CacheLookup, ARefreshSeesEditsInTheCurrentDirectoryWhileTheCacheIsLoaded) {
  // Set before the path is created, so that the path starts from stamp 10.
  host().setModificationTime(cwd_, 10);
  kpPath path = kpCreatePathWithPreFrozen(0, "refresh", "/r/toolbox", kpCaseSensitive, false);
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), "/r", false);
  ASSERT_FALSE(kpGetDirType(kpAddDir(path, "/r/toolbox/sig", kpAddAtEnd)) == kpDirNone);
  kpRegisterPathInterest(path, bxtest::FakeHost::listener());
  host().resetCalls();

  host().addFile(cwd_ + "/fresh.k");
  // The refresh goes by time stamps, so the new file comes with a change from 10 to 20; without it
  // the directory would count as unchanged.
  host().setModificationTime(cwd_, 20);
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ModificationTime, cwd_), 1u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, cwd_), 1u);
  std::vector<bxtest::EventRecord> reloaded = host().eventsOf(kpEventDirReloaded);
  // One event for one directory: the cached sig is on the path as well but must not be reloaded.
  ASSERT_EQ(reloaded.size(), 1u);
  EXPECT_EQ(reloaded[0].dirName, cwd_);

  // The cached directories still report 0 and were never asked for.
  EXPECT_EQ(path.get()->ioFcns.modificationTime(path, "/r/toolbox/sig"), 0);
  EXPECT_EQ(path.get()->ioFcns.modificationTime(path, "/r/toolbox/sig/@filt"), 0);
  EXPECT_EQ(host().calls(Callback::ModificationTime, "/r/toolbox/sig"), 0u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/sig"), 0u);

  // A second refresh with nothing changed reads nothing.
  host().resetCalls();
  kpRefreshAllDirectories(path, kpRefreshIfChanged);
  EXPECT_EQ(host().calls(Callback::ReadDirectory), 0u);
}

// ---- Through the directory list.

TEST_F(CacheLookup, AddingACachedDirectoryAsksTheHostNothingBelowThePrefix) {
  // load() has emptied the call log, so the calls examined below come from adding sig. rfind with
  // position 0 tests whether an argument begins with the prefix.
  kpPath path = load(kSigBody);
  kpDir sig = kpAddDir(path, "/r/toolbox/sig", kpAddAtEnd);
  ASSERT_EQ(kpGetDirType(sig), kpDirPath);
  for (const bxtest::CallRecord& call : host().callLog()) {
    EXPECT_NE(call.argument.rfind("/r/toolbox/", 0), 0u)
        << bxtest::callbackName(call.callback) << " " << call.argument;
  }
  EXPECT_TRUE(kpIsFrozen(sig));
  // The private directory comes from the nested element sig/private of the cache file.
  kpDir priv = kpGetPrivateDir(sig);
  ASSERT_EQ(kpGetDirType(priv), kpDirPrivate);
  // kpGetDirName is given no buffer size, so the buffer must be large enough beforehand: 1280
  // characters and the NUL.
  char name[1281];
  EXPECT_STREQ(kpGetDirName(priv, name), "/r/toolbox/sig/private");
  // Equal counts mean that no lookup missed; a miss would have gone on to the host.
  EXPECT_EQ(toolboxCache().totalDirLookupHits, toolboxCache().totalDirLookupRequests);
}

TEST_F(CacheLookup, WithoutATreeEveryQuestionGoesToTheDefaults) {
  // The good load installs the cache callbacks and the failed one takes the tree away, so the
  // callbacks must cope with a null cacheRoot by passing the question on.
  kpPath path = load(kSigBody);
  // A parse failure leaves the callbacks but no tree.
  kpUseToolboxCache(path, cacheFile(cachetest::kHeader + "<X/>", "bad.cache").c_str(), "/r", false);
  ASSERT_TRUE(hasCacheCallbacks(path));
  ASSERT_EQ(toolboxCache().cacheRoot, nullptr);
  // The host's sig has other contents than the cached one and the stamp 9 instead of 0, so an
  // answer from the old tree would show.
  host().addTree({"/r/toolbox/sig/s.k"});
  host().setModificationTime("/r/toolbox/sig", 9);
  host().resetCalls();
  EXPECT_EQ(readThrough(path, "/r/toolbox/sig").names,
            (std::vector<std::string>{".", "..", "s.k"}));
  EXPECT_TRUE(path.get()->ioFcns.isDirectory(path, "/r/toolbox/sig"));
  EXPECT_EQ(path.get()->ioFcns.modificationTime(path, "/r/toolbox/sig"), 9);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/sig"), 1u);
  EXPECT_EQ(host().calls(Callback::IsDirectory, "/r/toolbox/sig"), 1u);
}

}  // namespace
