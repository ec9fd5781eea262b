// Loading a toolbox path cache file: the tree it builds, the messages of
// the parser, what a failed load leaves behind, the toggles and reverting.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "cache/cache_fixture.h"

namespace {

using bxtest::Callback;
using cachetest::CacheTest;
using cachetest::kHeader;
using cachetest::kTrailer;
using cachetest::Listing;
using cachetest::loadFailedFor;

// sig holds the nested element sig/@filt, then a file and a subdirectory.
const std::string kSigBody =
    " <D name=\"sig\">\n"
    "  <D name=\"sig/@filt\">\n"
    "   <C name=\"filt.k\"/>\n"
    "  </D>\n"
    "  <F name=\"a.k\"/>\n"
    "  <d name=\"sub\"/>\n"
    " </D>\n";

// An empty subclass gives these tests their own suite name, while the set-up and helpers stay in
// CacheTest.
class CacheLoad : public CacheTest {};

// A node's entries as "letter name|" in listing order.
std::string entriesOf(const CacheTree& tree, CacheNodeId node) {
  // Joins the entries in the order forEachEntry gives them, so one string comparison checks order,
  // letters and names together.
  std::string text;
  tree.forEachEntry(node, [&text](const char* name, char letter) {
    text += std::string(1, letter) + " " + name + "|";
  });
  return text;
}

// A node's listing as the readDirectory callback hands it over.
std::string listingOf(const CacheTree& tree, CacheNodeId node) {
  // copyListing hands out a separate buffer that the caller must release with hostFree, and stores
  // its length, terminators included, through the last argument.
  size_t length = 0;
  char* listing = tree.copyListing(node, nullptr, &length);
  // The length is passed explicitly because the listing holds NUL bytes between names; built from
  // the pointer alone, the string would stop after the first name.
  std::string text(listing, length);
  hostFree(listing);
  return text;
}

// Loads one small file and checks it at three levels: the global state, the tree's nodes, and what
// a caller gets through the path's callbacks. The two D elements become nodes; the F and d lines
// become entries of sig without nodes of their own.
TEST_F(CacheLoad, BuildsOneNodePerElementWithListingsInFileOrder) {
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), "/r", false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(hasCacheCallbacks(path));
  EXPECT_TRUE(diagnostics().empty()) << diagText();

  const ToolboxCacheState& s = toolboxCache();
  EXPECT_STREQ(s.toolboxPrefix, "/r/toolbox/");
  // "/r" has 2 characters and "/toolbox/" has 9, so the prefix is 11 long, its final slash
  // included.
  EXPECT_EQ(s.toolboxPrefixLength, 11);
  // Counts the D elements sig and sig/@filt. The root is left out here but included in nodeCount
  // below, hence 2 against 3.
  EXPECT_EQ(s.cachedDirCount, 2);
  ASSERT_NE(s.cacheRoot, nullptr);
  const CacheTree& tree = *s.cacheRoot;
  EXPECT_EQ(tree.nodeCount(), 3u);
  EXPECT_STREQ(tree.name(kCacheRootNode), "CachePath");
  CacheNodeId sig = tree.firstChild(kCacheRootNode);
  ASSERT_NE(sig, kNoCacheNode);
  EXPECT_STREQ(tree.name(sig), "sig");
  EXPECT_EQ(tree.nextSibling(sig), kNoCacheNode);
  ASSERT_NE(tree.firstChild(sig), kNoCacheNode);
  // A node's name keeps the whole path below the toolbox, while the parent's entry for the same
  // element holds just the last part, @filt.
  EXPECT_STREQ(tree.name(tree.firstChild(sig)), "sig/@filt");
  EXPECT_EQ(entriesOf(tree, sig), "D @filt|F a.k|d sub|");
  EXPECT_EQ(entriesOf(tree, kCacheRootNode), "D sig|");
  // The bytes are 5+1 for @filt, 3+1 for a.k, 3+1 for sub and one more NUL that ends the list: 15.
  // Giving the length keeps the embedded NULs in the expected string.
  EXPECT_EQ(listingOf(tree, sig), std::string("@filt\0a.k\0sub\0\0", 15));
  EXPECT_EQ(listingOf(tree, kCacheRootNode), std::string("sig\0\0", 5));

  Listing listing = readThrough(path, "/r/toolbox/sig");
  EXPECT_EQ(listing.names, (std::vector<std::string>{"@filt", "a.k", "sub"}));
  ASSERT_TRUE(listing.hasWords);
  // Words stand in the same order as names: 0x4000 for the nested element and for the d entry,
  // 0x8000 for the F entry.
  EXPECT_EQ(listing.words, (std::vector<unsigned short>{0x4000, 0x8000, 0x4000}));
  EXPECT_EQ(readThrough(path, "/r/toolbox/sig/@filt").names, (std::vector<std::string>{"filt.k"}));
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/sig"), 0u);
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/sig/@filt"), 0u);
}

// Puts the five entry letters and one nested D element into a single directory, so that one read
// checks both the mapping from letter to word and the pairing of words with names by position.
TEST_F(CacheLoad, EntryLettersGiveTheirAttributeWords) {
  struct Row {
    const char* line;
    unsigned short word;
  };
  const Row rows[] = {
      {"<C name=\"c.k\"/>", 0x8001}, {"<N name=\"n.k\"/>", 0x8002}, {"<F name=\"f.txt\"/>", 0x8000},
      {"<U name=\"u\"/>", 0x0000},   {"<d name=\"sub\"/>", 0x4000},
  };
  std::string body = "<D name=\"t\">\n";
  for (const Row& row : rows) body += std::string("  ") + row.line + "\n";
  // The nested element is written last, so its word must also be the last one expected. Its full
  // name t/+pkg is listed as +pkg.
  body += "<D name=\"t/+pkg\">\n</D>\n</D>\n";
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile(body).c_str(), "/r", false);
  Listing listing = readThrough(path, "/r/toolbox/t");
  EXPECT_EQ(listing.names, (std::vector<std::string>{"c.k", "n.k", "f.txt", "u", "sub", "+pkg"}));
  std::vector<unsigned short> expected;
  for (const Row& row : rows) expected.push_back(row.word);
  expected.push_back(0x4000);  // the nested element
  EXPECT_EQ(listing.words, expected);
}

// An element with nothing inside is still a cached directory. Reading it must give an empty list,
// not a null one, and must not fall through to the host as an unknown directory would.
TEST_F(CacheLoad, AnElementWithoutEntriesHasAnEmptyListing) {
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile("<D name=\"e\">\n</D>\n").c_str(), "/r", false);
  const CacheTree& tree = *toolboxCache().cacheRoot;
  CacheNodeId e = tree.firstChild(kCacheRootNode);
  ASSERT_NE(e, kNoCacheNode);
  EXPECT_EQ(listingOf(tree, e), std::string("\0\0", 2));
  Listing listing = readThrough(path, "/r/toolbox/e");
  EXPECT_FALSE(listing.null);
  EXPECT_TRUE(listing.names.empty());
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/e"), 0u);
}

// The doubled backslash in the C++ literal puts one backslash in the file. The element must be
// found under the slash spelling and be listed in its parent as @filt, which needs the conversion
// to come before the last part is taken.
TEST_F(CacheLoad, BackslashesInDirectoryNamesReadAsSlashes) {
  kpPath path = makePath();
  kpUseToolboxCache(
      path,
      wrappedCacheFile("<D name=\"sig\">\n<D name=\"sig\\@filt\">\n<F name=\"a.k\"/>\n"
                       "</D>\n</D>\n")
          .c_str(),
      "/r", false);
  EXPECT_EQ(readThrough(path, "/r/toolbox/sig/@filt").names, (std::vector<std::string>{"a.k"}));
  EXPECT_EQ(readThrough(path, "/r/toolbox/sig").names, (std::vector<std::string>{"@filt"}));
}

// A file without elements is a successful load. With the status report on it prints five lines in
// this order: the attempt, the read time, the directory count, the accepted request and the
// prefix.
TEST_F(CacheLoad, OnlyTheHeaderAndTrailerLoadWithNoDirectories) {
  kpEnableToolboxCacheDiagnosticStatusReport(true);
  kpPath path = makePath();
  std::string file = cacheFile(kHeader + kTrailer);
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  ASSERT_EQ(diagnostics().size(), 5u) << diagText();
  EXPECT_EQ(diagnostics()[0], "Attempting to load Toolbox Path Cache " + file + "\n");
  // The time varies, so the fixed start and end are compared instead. rfind with position 0
  // matches at the start alone; the ending, from its blank to the newline, has 10 characters.
  EXPECT_EQ(diagnostics()[1].rfind("  Toolbox Path Cache read in ", 0), 0u);
  EXPECT_EQ(diagnostics()[1].substr(diagnostics()[1].size() - 10), " seconds.\n");
  EXPECT_EQ(diagnostics()[2], "Toolbox Path Cache contains 0 directories.\n");
  EXPECT_EQ(diagnostics()[3], "Request to use Toolbox Cache received or confirmed.\n");
  EXPECT_EQ(diagnostics()[4], "Toolbox Path Prefix is /r/toolbox/\n");
}

// The last argument of kpUseToolboxCache asks for the time line by itself; the other four status
// lines need a toggle, which stays off here.
TEST_F(CacheLoad, ReportingTheLoadTimeAlonePrintsOnlyTheTime) {
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), "/r", true);
  ASSERT_EQ(diagnostics().size(), 1u) << diagText();
  EXPECT_EQ(diagnostics()[0].rfind("  Toolbox Path Cache read in ", 0), 0u);
  uint64_t start = 0, end = 0;
  // The load also records its start and end under the name cachepath. The values cannot be
  // predicted, so just their order is checked.
  EXPECT_TRUE(lastMarkedTime("cachepath", &start, &end));
  EXPECT_LE(start, end);
}

// Text outside tags is skipped, both between elements and inside one. The trailer ends the
// reading, so the broken tag and the 0xFF byte after it, either of which fails a load when it
// comes earlier, have no effect here.
TEST_F(CacheLoad, ReadingStopsAtTheFirstClosingTagOfTheTopLevel) {
  kpPath path = makePath();
  std::string file = cacheFile(kHeader + "text between elements\n<D name=\"a\">\nloose\n</D>\n" +
                               kTrailer + "<X broken \xff");
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  EXPECT_EQ(toolboxCache().cachedDirCount, 1);
}

// The longest name the parser takes. One character more is the NameTooLong case below, so the two
// tests together fix the limit at 1280.
TEST_F(CacheLoad, ANameOf1280CharactersIsAccepted) {
  std::string longName(1280, 'x');
  kpPath path = makePath();
  kpUseToolboxCache(
      path, wrappedCacheFile("<D name=\"a\">\n<F name=\"" + longName + "\"/>\n</D>\n").c_str(),
      "/r", false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  EXPECT_EQ(readThrough(path, "/r/toolbox/a").names, (std::vector<std::string>{longName}));
}

// The 400 names have 15 to 17 characters, which makes a listing of 7091 bytes with its
// terminators. No name may be lost or moved in a list of that length.
TEST_F(CacheLoad, ManyEntriesAreAllListedInFileOrder) {
  std::string body = "<D name=\"big\">\n";
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i) {
    names.push_back("file_number_" + std::to_string(i) + ".k");
    body += "  <F name=\"" + names.back() + "\"/>\n";
  }
  body += "</D>\n";
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile(body).c_str(), "/r", false);
  const CacheTree& tree = *toolboxCache().cacheRoot;
  CacheNodeId big = tree.firstChild(kCacheRootNode);
  ASSERT_NE(big, kNoCacheNode);
  // Counts the entries in the tree itself, so a loss while building can be told from a loss while
  // copying the listing.
  EXPECT_EQ(tree.entryCount(big), 400u);
  EXPECT_EQ(readThrough(path, "/r/toolbox/big").names, names);
}

// ---- Failures.

// What stands at the cache file's name when it is not a file of text.
enum class Special { None, Fifo, Directory, Device };

// One way a load can fail, with what must be printed and what must survive. The rows are written
// as aggregates, so the member order here is the order of the values in failureCases; special
// comes last so that ordinary files can leave it out.
struct FailureCase {
  const char* name;
  std::string text;                 // the whole file; unused when missing
  bool missing;                     // no file at all
  std::string message;              // the parser's own message, empty for none
  bool beforeParsing;               // failed before the first '>': an earlier tree stays
  Special special = Special::None;  // something that is not a regular file
};

// GoogleTest calls this to print a parameter. The name alone is printed because text can hold NUL
// bytes or a very long line.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string header() { return kHeader; }
// The same message serves an unknown tag, a NUL byte, an overlong line and a separator in an entry
// name, so those rows differ in the line number alone.
std::string unexpected(int line) {
  return "Found unexpected tokens (line " + std::to_string(line) +
         ") while loading toolbox cache.\n";
}

std::vector<FailureCase> failureCases() {
  // Reaching the end while looking for the next '<' has no parser message, which is why
  // EndInsideElement and FFBeforeLessThan leave it empty. beforeParsing is true where the reading
  // did not get past the header's '>', as in NulInTheHeader, or where nothing could be opened.
  return {
      {"NoGreaterThan", "no header here\nstill none\n", false,
       "Encountered unexpected end-of-file (line 3) while loading toolbox cache.\n", true},
      {"EmptyFile", "", false,
       "Encountered unexpected end-of-file (line 1) while loading toolbox cache.\n", true},
      {"MissingFile", "", true, "", true},
      {"EndAfterLessThan", header() + "<", false,
       "Encountered unexpected end-of-file (line 3) while loading toolbox cache.\n", false},
      {"EndInsideName", header() + " <F name=\"abc", false,
       "Encountered unexpected end-of-file (line 3) while loading toolbox cache.\n", false},
      {"EndBeforeName", header() + "<D name=", false,
       "Encountered unexpected end-of-file (line 3) while loading toolbox cache.\n", false},
      {"EndInsideElement", header() + "<D name=\"a\">\n  <F name=\"f.k\"/>\n", false, "", false},
      {"BadToken", header() + " <D name=\"a\">\n  <X name=\"b\"/>\n </D>\n" + kTrailer, false,
       "Found unexpected tokens (line 3) while loading toolbox cache.\n", false},
      {"MissingSlash", header() + "<F name=\"a\">\n" + kTrailer, false,
       "Failed to find closing '/' (line 2) while loading toolbox cache.\n", false},
      {"MissingEntryGreaterThan", header() + "<F name=\"a\"/ >\n" + kTrailer, false,
       "Failed to find closing '>' (line 2) while loading toolbox cache.\n", false},
      {"MissingDirGreaterThan", header() + "<D name=\"a\"/>\n</D>\n" + kTrailer, false,
       "Failed to find closing '>' (line 2) while loading toolbox cache.\n", false},
      {"MissingClosingD", header() + "<D name=\"a\">\n</X>\n" + kTrailer, false,
       "Failed to find closing 'D' (line 3) while loading toolbox cache.\n", false},
      {"MissingClosingGreaterThan", header() + "<D name=\"a\">\n</D >\n" + kTrailer, false,
       "Failed to find closing '>' (line 3) while loading toolbox cache.\n", false},
      {"NameTooLong", header() + "<F name=\"" + std::string(1281, 'x') + "\"/>\n" + kTrailer, false,
       "Name too long\n", false},
      {"FFInName",
       header() +
           "<D name=\"a\">\n<F name=\"a\xff"
           "b\"/>\n</D>\n" +
           kTrailer,
       false, "Encountered unexpected end-of-file (line 3) while loading toolbox cache.\n", false},
      {"FFAfterLessThan", header() + "\n<\xff\n" + kTrailer, false,
       "Encountered unexpected end-of-file (line 3) while loading toolbox cache.\n", false},
      {"FFBeforeLessThan", header() + "\xff<F name=\"a\"/>\n" + kTrailer, false, "", false},
      // Not a cache file at all: nothing is read from these, and opening
      // them does not block.
      {"Fifo", "", true, "", true, Special::Fifo},
      {"Directory", "", true, "", true, Special::Directory},
      {"Device", "", true, "", true, Special::Device},
      // A NUL byte or a line longer than the limit ends the reading there,
      // whatever follows.
      {"NulInName",
       header() + "<D name=\"a\">\n<F name=\"a" + std::string(1, '\0') + "b\"/>\n</D>\n" + kTrailer,
       false, unexpected(3), false},
      {"NulBeforeAGoodBody", header() + std::string(1, '\0') + kSigBody + kTrailer, false,
       unexpected(2), false},
      {"NulInTheHeader", "<Brisantex" + std::string(1, '\0') + ">\n" + kSigBody + kTrailer, false,
       unexpected(1), true},
      {"LongLineBeforeAGoodBody",
       header() + "<D name=\"a\">" + std::string(kMaxCacheLineLength, ' ') + "\n</D>\n" + kSigBody +
           kTrailer,
       false, unexpected(2), false},
      {"LongFirstLine", std::string(kMaxCacheLineLength, 'x') + header() + kSigBody + kTrailer,
       false, unexpected(1), true},
      // An entry is one name in its directory; a separator would file it
      // elsewhere.
      {"SlashInEntryName",
       header() + "<D name=\"a\">\n<F name=\"x/../../etc/shadow.k\"/>\n</D>\n" + kTrailer, false,
       unexpected(3), false},
      {"BackslashInEntryName",
       header() + "<D name=\"a\">\n<C name=\"x\\..\\shadow.k\"/>\n</D>\n" + kTrailer, false,
       unexpected(3), false},
      {"SlashInSubdirectoryEntry", header() + "<d name=\"sub/dir\"/>\n" + kTrailer, false,
       unexpected(2), false},
  };
}

// Runs the three TEST_P bodies below once for each row of failureCases; GetParam gives the current
// row.
class CacheLoadFailure : public CacheTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Creates what the row needs and returns its path. special is looked at first because the Fifo,
  // Directory and Device rows are also marked missing, which would otherwise send them to a name
  // that does not exist.
  std::string failingFile() {
    const FailureCase& c = GetParam();
    switch (c.special) {
      case Special::Fifo: {
        std::string fifo = temp_ / "fifo.cache";
        // A function that returns a value cannot use the ASSERT macros, so a failed mkfifo is
        // recorded and the test goes on.
        EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        return fifo;
      }
      case Special::Directory:
        return temp_.makeDir("dir.cache");
      case Special::Device:
        // This device has no end, so a load that tried to read it to the end would not finish.
        return "/dev/zero";
      case Special::None:
        break;
    }
    if (c.missing) return temp_ / "no-such.cache";
    return cacheFile(c.text, "failing.cache");
  }
  // The parser's message, when there is one, comes before the general failure line that names the
  // file. The tests compare the whole list, so an extra line fails them too.
  std::vector<std::string> expectedMessages(const std::string& file) {
    std::vector<std::string> expected;
    if (!GetParam().message.empty()) expected.push_back(GetParam().message);
    expected.push_back(loadFailedFor(file));
    return expected;
  }
};

// With no earlier load to fall back on, a failure must leave the state as it was: no mode, default
// callbacks, no tree and a prefix of length 0.
TEST_P(CacheLoadFailure, AFirstLoadPrintsItsMessagesAndChangesNothing) {
  kpPath path = makePath();
  std::string file = failingFile();
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  EXPECT_EQ(diagnostics(), expectedMessages(file));
  EXPECT_FALSE(kpInToolboxCacheMode());
  EXPECT_TRUE(hasDefaultCallbacks(path));
  EXPECT_EQ(toolboxCache().cacheRoot, nullptr);
  EXPECT_EQ(toolboxCache().toolboxPrefixLength, 0);
}

// The rows split in two here. A failure before parsing keeps the earlier tree; once parsing has
// begun, that tree is gone. Mode, callbacks and prefix stay in both cases.
TEST_P(CacheLoadFailure, AfterAGoodLoadTheCallbacksModeAndPrefixStay) {
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), "/r", false);
  ASSERT_TRUE(kpInToolboxCacheMode());
  host().clearMessages();

  std::string file = failingFile();
  // The root differs from the first one, so a prefix taken over from the failed load would show as
  // /other/toolbox/.
  kpUseToolboxCache(path, file.c_str(), "/other", false);
  EXPECT_EQ(diagnostics(), expectedMessages(file));
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(hasCacheCallbacks(path));
  EXPECT_STREQ(toolboxCache().toolboxPrefix, "/r/toolbox/");

  // Gives the host a directory of the same name with other contents, so the names that come back
  // show whether the tree or the host answered.
  host().addTree({"/r/toolbox/sig/real.k"});
  Listing listing = readThrough(path, "/r/toolbox/sig");
  if (GetParam().beforeParsing) {
    // The earlier tree still answers.
    EXPECT_EQ(listing.names, (std::vector<std::string>{"@filt", "a.k", "sub"}));
    EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/sig"), 0u);
  } else {
    // No tree: the question goes to the default callback.
    EXPECT_EQ(toolboxCache().cacheRoot, nullptr);
    EXPECT_EQ(listing.names, (std::vector<std::string>{".", "..", "real.k"}));
    EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/sig"), 1u);
  }
}

// The report puts the attempt line first and, when the file cannot be opened, one more line that
// names it. The messages printed without the report follow unchanged.
TEST_P(CacheLoadFailure, TheStatusReportAddsOnlyItsOwnLines) {
  kpEnableToolboxCacheDiagnosticStatusReport(true);
  kpPath path = makePath();
  std::string file = failingFile();
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  std::vector<std::string> expected = {"Attempting to load Toolbox Path Cache " + file + "\n"};
  // The Fifo, Directory and Device rows are marked missing as well: something stands at the name,
  // but the load reports it as a file it cannot open.
  if (GetParam().missing)
    expected.push_back("Unable to open Toolbox Path Cache file: " + file + "\n");
  for (const std::string& line : expectedMessages(file)) expected.push_back(line);
  EXPECT_EQ(diagnostics(), expected);
}

// The last argument turns a row into the final part of its test name. GoogleTest needs such names
// to be unique and free of spaces and punctuation, which binds FailureCase::name.
INSTANTIATE_TEST_SUITE_P(Parser, CacheLoadFailure, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Hostile files: bounded reading and memory.

TEST_F(CacheLoad, AHugeFileOfZeroBytesIsRejectedAtItsFirstLine) {
  // The first round has NUL bytes from the start, the second after a header and a complete
  // element, so both the search for the header and the parsing proper meet them.
  for (const std::string& start : {std::string(), kHeader + kSigBody}) {
    SCOPED_TRACE(start.size());
    host().clearMessages();
    std::string file = cacheFile(start, "huge.cache");
    // A gigabyte of NUL bytes without using the disk (a sparse file).
    if (truncate(file.c_str(), off_t(1) << 30) != 0) GTEST_SKIP() << "no sparse files here";
    kpPath path = makePath();
    kpUseToolboxCache(path, file.c_str(), "/r", false);
    EXPECT_FALSE(kpInToolboxCacheMode());
    int line = start.empty() ? 1 : 9;
    EXPECT_EQ(diagnostics(), (std::vector<std::string>{unexpected(line), loadFailedFor(file)}));
    kpRemovePath(path);
  }
}

// Cache files of many elements as short as the reader accepts them: the
// loaded tree takes at most four times the file's size, plus a constant.
struct HostileShape {
  const char* name;
  // A plain function pointer; the lambdas in the table convert to it because they capture nothing.
  std::string (*body)(int count);
};

// Writes i in base 62 with the lowest digit first, which gives short names without repeats: 61 is
// "Z" and 62 is "01". i must not be negative.
std::string distinctName(int i) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name;
  // The body runs before the condition is tested, so 0 gives "0" and not an empty name.
  do {
    name += kDigits[i % 62];
    i /= 62;
  } while (i > 0);
  return name;
}

// Breaks long lines before an element, where the reader ignores text.
std::string withinTheLineLimit(const std::string& body) {
  std::string text;
  size_t lineLength = 0;
  for (char c : body) {
    // Breaking at a '<' keeps the newline out of quoted names, which it would change. A line can
    // therefore pass 1000 characters by up to one element: with the 5-character <D""> the break
    // comes at 1005, after 201 elements.
    if (c == '<' && lineLength > 1000) {
      text += '\n';
      lineLength = 0;
    }
    text += c;
    lineLength = c == '\n' ? 0 : lineLength + 1;
  }
  return text;
}

// The shapes strain different parts of the tree: depth, the number of nodes, repeated names,
// distinct names, names that differ in case, and entries without nodes. Short text per element
// makes the bound harder to meet.
const HostileShape kHostileShapes[] = {
    {"NestedAsWritten",
     [](int count) {
       std::string open, close;
       std::string name;
       for (int i = 0; i < count; ++i) {
         name += i == 0 ? "d" : "/d";
         // Keeps the last 40 characters of the growing path, because full names would make the
         // file grow with the square of count. The cut starts at i = 20, where the path has 41
         // characters.
         open += "<D name=\"" + name.substr(name.size() > 40 ? name.size() - 40 : 0) + "\">\n";
         close += "</D>\n";
       }
       return open + close;
     }},
    {"NestedShortest",
     [](int count) {
       std::string text;
       for (int i = 0; i < count; ++i) text += "<D\"\">";
       for (int i = 0; i < count; ++i) text += "</D>\n";
       return text;
     }},
    {"FlatShortest",
     [](int count) {
       // Siblings that share one name, so the load must accept duplicates.
       std::string text;
       for (int i = 0; i < count; ++i) text += "<D\"\"></D>\n";
       return text;
     }},
    {"FlatDistinctNames",
     [](int count) {
       std::string text;
       for (int i = 0; i < count; ++i) text += "<D\"" + distinctName(i) + "\"></D>\n";
       return text;
     }},
    {"CaseVariants",
     [](int count) {
       std::string text;
       for (int i = 0; i < count; ++i) {
         // Neighbours share a name: i = 20 and 21 both use distinctName(10), "a", and the odd one
         // becomes "A". A name that starts with a digit has no capital form, so its pair are exact
         // duplicates.
         std::string name = distinctName(i / 2);
         if (i % 2 == 1) name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
         text += "<D\"" + name + "\"></D>\n";
       }
       return text;
     }},
    {"ShortestEntries",
     [](int count) {
       // One directory with count entries of 6 characters, which measures the cost of an entry
       // instead of a node.
       std::string text = "<D\"e\">";
       for (int i = 0; i < count; ++i) text += "<F\"\"/>";
       return text + "\n</D>\n";
     }},
};

// Ties the tree's memory to the size of its file. FlatShortest spends 10 characters on an element,
// 600000 in all, so the bound leaves about 40 bytes for each element; ShortestEntries leaves about
// 24 for an entry.
TEST_F(CacheLoad, TheLoadedTreeTakesAtMostFourTimesTheFileSize) {
  constexpr int kCount = 60000;
  constexpr int64_t kConstant = 256 * 1024;
  for (const HostileShape& shape : kHostileShapes) {
    SCOPED_TRACE(shape.name);
    std::string text = kHeader + withinTheLineLimit(shape.body(kCount)) + kTrailer;
    std::string file = cacheFile(text, std::string(shape.name) + ".cache");
    kpPath path = makePath();
    // Read after the path is created and before the load, so the difference below does not include
    // the creation of the path.
    int64_t before = hostAllocStats().bytesInUse;
    kpUseToolboxCache(path, file.c_str(), "/r", false);
    ASSERT_TRUE(kpInToolboxCacheMode()) << diagText();
    int64_t used = hostAllocStats().bytesInUse - before;
    int64_t size = static_cast<int64_t>(text.size());
    EXPECT_LE(used, 4 * size + kConstant) << used << " bytes for a file of " << size;
    // Frees the tree before the next shape. Otherwise the next starting figure would include it,
    // and the bytes released when it is replaced would hide part of the new tree's use.
    kpRevertFromToolboxCache(path);
    kpRemovePath(path);
  }
}

// ---- The prefix buffer.

TEST_F(CacheLoad, ARootThatDoesNotFitThePrefixBufferFailsTheLoad) {
  kpPath path = makePath();
  std::string good = wrappedCacheFile(kSigBody);
  kpUseToolboxCache(path, good.c_str(), "/r", false);
  ASSERT_TRUE(kpInToolboxCacheMode());
  host().clearMessages();

  // 1015 characters and "/toolbox/" need 1025 bytes with the NUL.
  std::string tooLong = "/" + std::string(1014, 'r');
  kpUseToolboxCache(path, good.c_str(), tooLong.c_str(), false);
  // The root is at fault and not the file, so there is no parser message, just the general failure
  // line, which names the file.
  EXPECT_EQ(diagnostics(), (std::vector<std::string>{loadFailedFor(good)}));
  EXPECT_STREQ(toolboxCache().toolboxPrefix, "/r/toolbox/");
  EXPECT_EQ(toolboxCache().toolboxPrefixLength, 11);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(hasCacheCallbacks(path));
  // The file was not read, so the tree stays.
  EXPECT_EQ(readThrough(path, "/r/toolbox/sig").names,
            (std::vector<std::string>{"@filt", "a.k", "sub"}));
}

// The other side of the limit: with its NUL this prefix takes exactly 1024 bytes. The read at the
// end shows that the long prefix also works for matching.
TEST_F(CacheLoad, ARootThatJustFitsThePrefixBufferLoads) {
  kpPath path = makePath();
  std::string root = "/" + std::string(1013, 'r');  // 1014 + 9 = 1023 characters
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), root.c_str(), false);
  EXPECT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  EXPECT_EQ(toolboxCache().toolboxPrefixLength, 1023);
  EXPECT_EQ(std::string(toolboxCache().toolboxPrefix), root + "/toolbox/");
  EXPECT_EQ(readThrough(path, root + "/toolbox/sig").names,
            (std::vector<std::string>{"@filt", "a.k", "sub"}));
}

// ---- Replacing and freeing trees.

TEST_F(CacheLoad, ASecondLoadFreesTheTreeItReplaces) {
  kpPath path = makePath();
  std::string file = wrappedCacheFile(kSigBody);
  // Taken once the path exists, so the path's own blocks are part of the baseline.
  int64_t baseline = hostAllocStats().blocksInUse;
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  int64_t oneTree = hostAllocStats().blocksInUse;
  EXPECT_GT(oneTree, baseline);
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  // The same file needs the same number of blocks, so an equal count means that the first tree was
  // released; keeping it would give more.
  EXPECT_EQ(hostAllocStats().blocksInUse, oneTree);
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  EXPECT_EQ(readThrough(path, "/r/toolbox/sig").names,
            (std::vector<std::string>{"@filt", "a.k", "sub"}));
  kpRevertFromToolboxCache(path);
  EXPECT_EQ(hostAllocStats().blocksInUse, baseline);
}

TEST_F(CacheLoad, AParseFailureFreesTheTreeItWasBuildingAndTheOldOne) {
  kpPath path = makePath();
  int64_t baseline = hostAllocStats().blocksInUse;
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), "/r", false);
  // The parser meets Q when sig is complete and x is still open, so there is a partly built tree
  // to release as well as the old one.
  kpUseToolboxCache(path,
                    cacheFile(kHeader + kSigBody + "<D name=\"x\">\n<Q/>", "bad.cache").c_str(),
                    "/r", false);
  EXPECT_EQ(toolboxCache().cacheRoot, nullptr);
  EXPECT_EQ(hostAllocStats().blocksInUse, baseline);
}

// ---- Reverting and the toggles.

TEST_F(CacheLoad, RevertingRestoresTheDefaultsAndReportsTheCounters) {
  kpPath path = makePath();
  kpUseToolboxCache(path, wrappedCacheFile(kSigBody).c_str(), "/r", false);
  // One lookup that hits and one that misses give the counters known values, 2 requests and 1 hit,
  // for the report that the revert prints.
  readThrough(path, "/r/toolbox/sig");
  readThrough(path, "/r/toolbox/nothere");
  kpEnableToolboxCacheDiagnosticStatusReport(true);
  host().clearMessages();
  kpRevertFromToolboxCache(path);
  EXPECT_FALSE(kpInToolboxCacheMode());
  EXPECT_TRUE(hasDefaultCallbacks(path));
  EXPECT_EQ(toolboxCache().cacheRoot, nullptr);
  EXPECT_EQ(toolboxCache().lastFoundNode, kNoCacheNode);
  // sig: the index finds it at once (1). nothere: sig and its subtree from
  // the last hit (2), then the index, which compares no name.
  EXPECT_EQ(diagnostics(),
            (std::vector<std::string>{"Toolbox Path Cache resetting...\n\tTotalDirLookupRequests = "
                                      "2\n\tTotalDirLookupHits = 1\n\tNumCompares = 3\n"}));
  // The counters keep their values until the next load.
  EXPECT_EQ(toolboxCache().totalDirLookupRequests, 2);
  host().clearMessages();
  kpEnableToolboxCacheDiagnosticStatusReport(false);
  // With no tree loaded and the toggles off, a second revert must be silent.
  kpRevertFromToolboxCache(path);
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

TEST_F(CacheLoad, TheTraceAloneAlsoPrintsTheSummaryLines) {
  kpEnableToolboxCacheDiagnosticTrace(true);
  kpPath path = makePath();
  std::string file = wrappedCacheFile(kSigBody);
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  // The trace toggle gives the same number of lines as the status report. The line at index 1
  // holds the varying time and is not compared.
  ASSERT_EQ(diagnostics().size(), 5u) << diagText();
  EXPECT_EQ(diagnostics()[0], "Attempting to load Toolbox Path Cache " + file + "\n");
  EXPECT_EQ(diagnostics()[2], "Toolbox Path Cache contains 2 directories.\n");
  EXPECT_EQ(diagnostics()[4], "Toolbox Path Prefix is /r/toolbox/\n");
}

// Loads the same file twice with a hit in between. lastFoundNode must be reset along with the
// counters, since it names a node of the tree that was replaced.
TEST_F(CacheLoad, ALoadResetsTheCounters) {
  kpPath path = makePath();
  std::string file = wrappedCacheFile(kSigBody);
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  readThrough(path, "/r/toolbox/sig");
  EXPECT_EQ(toolboxCache().totalDirLookupHits, 1);
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  EXPECT_EQ(toolboxCache().totalDirLookupRequests, 0);
  EXPECT_EQ(toolboxCache().totalDirLookupHits, 0);
  EXPECT_EQ(toolboxCache().numCompares, 0);
  EXPECT_EQ(toolboxCache().lastFoundNode, kNoCacheNode);
}

// kpDisableToolboxCache cannot be undone, so its cases run in a child
// process. The child reports what went wrong on stderr and exits with the
// number of failed checks.
int failures = 0;
// Used in place of EXPECT because a GoogleTest failure recorded in the child is lost with it; the
// parent sees the child's stderr and exit status.
void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "check failed: %s\n", what);
    ++failures;
  }
}

// Loads a good cache, disables caching, then asks twice for another load, first with the toggles
// off and then with the status report on. Both requests must be ignored apart from resetting the
// counters, and the first tree must go on answering.
void disabledScenario(CacheTest* test, const std::string& good, const std::string& other) {
  bxtest::FakeHost& host = bxtest::FakeHost::current();
  kpPath path = kpCreatePathWithPreFrozen(0, "disabled", "/r/toolbox", kpCaseSensitive, false);
  kpUseToolboxCache(path, good.c_str(), "/r", false);
  check(kpInToolboxCacheMode(), "first load succeeded");
  CacheTree* tree = toolboxCache().cacheRoot;
  unsigned short* words = nullptr;
  char* listing = path.get()->ioFcns.readDirectory(path, "/r/toolbox/sig", &words);
  // The caller owns the listing and the words and must release both.
  hostFree(listing);
  hostFree(words);
  check(toolboxCache().totalDirLookupHits == 1, "one hit before disabling");

  kpDisableToolboxCache();
  host.clearMessages();
  // The file, the root and the load-time flag all differ from the first load, so a request that
  // was carried out would show in the tree, the prefix or reportLoadTime.
  kpUseToolboxCache(path, other.c_str(), "/x", true);
  check(host.diagnostics().empty(), "toggles off: an ignored load prints nothing");
  kpEnableToolboxCacheDiagnosticStatusReport(true);
  kpUseToolboxCache(path, other.c_str(), "/x", true);
  check(host.diagnostics() ==
            std::vector<std::string>{"Request to use Toolbox Cache received and ignored.\n"},
        "the ignored-request line alone");
  // The hit counted before disabling is gone. This has to be checked before the read further down,
  // which counts again.
  check(toolboxCache().totalDirLookupHits == 0 && toolboxCache().totalDirLookupRequests == 0,
        "the counters were reset");
  check(toolboxCache().cacheRoot == tree, "the tree stays");
  check(kpInToolboxCacheMode(), "the mode stays");
  check(strcmp(toolboxCache().toolboxPrefix, "/r/toolbox/") == 0, "the prefix stays");
  check(!toolboxCache().reportLoadTime, "reportLoadTime is not stored");
  listing = path.get()->ioFcns.readDirectory(path, "/r/toolbox/sig", &words);
  // strcmp stops at the first NUL, so this compares just the first name of the listing.
  check(listing != nullptr && strcmp(listing, "@filt") == 0, "the tree still answers");
  hostFree(listing);
  hostFree(words);
  (void)test;
}

// Both files are written before the statement that runs in the child. That statement must call
// exit, because EXPECT_EXIT fails if it returns; status 0 means that no check failed.
TEST_F(CacheLoad, ADisabledCacheIgnoresLoadsAndKeepsTheLoadedTree) {
  std::string good = wrappedCacheFile(kSigBody);
  std::string other = wrappedCacheFile("<D name=\"other\">\n</D>\n", "other.cache");
  EXPECT_EXIT(
      {
        disabledScenario(this, good, other);
        exit(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
