// Writing a path's frozen toolbox directories to a cache file: the exact
// text, which directories are written, and a round trip through the loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cache/cache_fixture.h"
#include "names/path_strings.h"

namespace {

using bxtest::Callback;
using cachetest::CacheTest;
using cachetest::kTrailer;

// Puts directories of a host tree the test controls on a path, writes the path with
// kpWritePathToCacheFile and compares the resulting bytes with expected text. The header carries a
// date that varies, so file text goes through maskDate() first and expected strings start with
// kMaskedHeader. In the fixture, addToolbox() has to fill the host before addDirs() adds the
// directories, and write() then returns the name of the file it made. Some tests load the file
// again and compare listings or search hits with those taken before.
const std::string kHeaderStart = "<Brisantex type=\"Path Cache File\" version=\"1.1\" date=\"";
const std::string kHeaderEnd = "\">\n";

// Binary mode keeps line breaks and odd bytes as they are on disk, which the exact comparisons
// rely on. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Checks the header line and replaces its 24-character date by 24 'X'.
std::string maskDate(const std::string& text) {
  size_t end = text.find('\n');
  EXPECT_NE(end, std::string::npos);
  std::string header = text.substr(0, end + 1);
  // Searching backwards from position 0 can match only at position 0, so this is a prefix test.
  EXPECT_EQ(header.rfind(kHeaderStart, 0), 0u) << header;
  EXPECT_EQ(header.size(), kHeaderStart.size() + 24 + kHeaderEnd.size()) << header;
  EXPECT_EQ(header.substr(header.size() - kHeaderEnd.size()), kHeaderEnd) << header;
  // The header is rebuilt from the expected parts, not copied from the file, so a wrong header
  // shows up in the checks above and not in the caller's comparison.
  return kHeaderStart + std::string(24, 'X') + kHeaderEnd + text.substr(end + 1);
}

const std::string kMaskedHeader = kHeaderStart + std::string(24, 'X') + kHeaderEnd;

class CacheWrite : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    host().setAttributesByDefault(true);
  }

  // A toolbox with every kind of element and every entry letter.
  void addToolbox() {
    // Files given no attribute below still differ in the expected text: p1.k, i.k and b.p are
    // written with F, while pw.k, ip.k, pp.k and ap.k, which lie in private directories, get N.
    host().addTree({
        "/r/toolbox/a/f.k",
        "/r/toolbox/a/g.k",
        "/r/toolbox/a/h.txt",
        "/r/toolbox/a/u",
        "/r/toolbox/a/sub/",
        "/r/toolbox/a/@w/w.k",
        "/r/toolbox/a/@w/private/pw.k",
        "/r/toolbox/a/+pkg/p1.k",
        "/r/toolbox/a/+pkg/+inner/i.k",
        "/r/toolbox/a/+pkg/+inner/private/ip.k",
        "/r/toolbox/a/+pkg/@c/c.k",
        "/r/toolbox/a/+pkg/private/pp.k",
        "/r/toolbox/a/private/ap.k",
        "/r/toolbox/b/b.p",
        "/r/toolbox/c/c.k",
        "/u/other/o.k",
    });
    using bxtest::kAttrClassDef;
    using bxtest::kAttrFile;
    using bxtest::kAttrNotClassDef;
    host().setEntryAttribute("/r/toolbox/a/f.k", kAttrFile | kAttrClassDef);
    host().setEntryAttribute("/r/toolbox/a/g.k", kAttrFile | kAttrNotClassDef);
    // Marked as a class definition on purpose: the expected letter is still F, because the
    // extension is neither k nor p.
    host().setEntryAttribute("/r/toolbox/a/h.txt", kAttrFile | kAttrClassDef);
    host().setEntryAttribute("/r/toolbox/a/u", 0);  // the listing does not say
    host().setEntryAttribute("/r/toolbox/a/@w/w.k", kAttrFile | kAttrClassDef);
    host().setEntryAttribute("/r/toolbox/a/+pkg/@c/c.k", kAttrFile | kAttrClassDef);
  }

  // The toolbox directories in path order: a, /u/other, b, c (c unfrozen).
  void addDirs(const kpPath& path) {
    // A fatal assertion returns from this function alone, so a caller carries on after a failed
    // add, with the test already marked as failed.
    for (const char* dir : {"/r/toolbox/a", "/u/other", "/r/toolbox/b", "/r/toolbox/c"}) {
      ASSERT_NE(kpGetDirType(kpAddDir(path, dir, kpAddAtEnd)), kpDirNone) << dir;
    }
    // A directory has to be frozen and below the prefix to be written. Here c is below the prefix
    // but not frozen, and /u/other is frozen but not below the prefix, so each misses one
    // condition and neither appears in the expected text.
    kpUnFreeze(kpFindDirFullName(path, "/r/toolbox/c"));
    kpFreeze(kpFindDirFullName(path, "/u/other"));
  }

  std::string write(const kpPath& path, const std::string& name = "written.cache") {
    std::string file = temp_ / name;
    EXPECT_TRUE(kpWritePathToCacheFile(path, file.c_str()));
    return file;
  }
};

// The order within a directory is fixed: class directories, packages and private directories come
// first as nested D elements, then the files, then entries of unknown kind, then plain
// subdirectories as a lower-case d without contents. Nested names repeat the whole path relative
// to the prefix, as in a/+pkg/@c. The indentation does not strictly follow the depth (a/@w has
// three spaces, its sibling a/+pkg two), and it is part of the text compared, so it must not be
// tidied here.
const std::string kToolboxText = kMaskedHeader +
                                 " <D name=\"a\">\n"
                                 "   <D name=\"a/@w\">\n"
                                 "   <D name=\"a/@w/private\">\n"
                                 "    <N name=\"pw.k\"/>\n"
                                 "   </D>\n"
                                 "    <C name=\"w.k\"/>\n"
                                 "   </D>\n"
                                 "  <D name=\"a/+pkg\">\n"
                                 "   <D name=\"a/+pkg/+inner\">\n"
                                 "   <D name=\"a/+pkg/+inner/private\">\n"
                                 "     <N name=\"ip.k\"/>\n"
                                 "    </D>\n"
                                 "    <F name=\"i.k\"/>\n"
                                 "   </D>\n"
                                 "    <D name=\"a/+pkg/@c\">\n"
                                 "     <C name=\"c.k\"/>\n"
                                 "    </D>\n"
                                 "  <D name=\"a/+pkg/private\">\n"
                                 "    <N name=\"pp.k\"/>\n"
                                 "   </D>\n"
                                 "   <F name=\"p1.k\"/>\n"
                                 "  </D>\n"
                                 "  <D name=\"a/private\">\n"
                                 "   <N name=\"ap.k\"/>\n"
                                 "  </D>\n"
                                 "  <C name=\"f.k\"/>\n"
                                 "  <N name=\"g.k\"/>\n"
                                 "  <F name=\"h.txt\"/>\n"
                                 "  <U name=\"u\"/>\n"
                                 "  <d name=\"sub\"/>\n"
                                 " </D>\n"
                                 " <D name=\"b\">\n"
                                 "  <F name=\"b.p\"/>\n"
                                 " </D>\n" +
                                 kTrailer;

TEST_F(CacheWrite, TheFileTextOfASmallToolbox) {
  addToolbox();
  kpPath path = makePath();
  addDirs(path);
  // Adding the directories may have called the host, so the log is emptied here and the later
  // check covers the write alone.
  host().resetCalls();
  std::string file = write(path);
  EXPECT_EQ(maskDate(readFile(file)), kToolboxText);
  // Only what is in memory is written: the host is asked nothing.
  EXPECT_TRUE(host().callLog().empty());
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

TEST_F(CacheWrite, EntryLetters) {
  struct Row {
    int kind;
    int attribute;
    const char* name;
    char letter;
  };
  // Kind 1 gives d and kind 0 gives U, whatever the attribute or name. For kind 2, attribute 1
  // gives C and 2 gives N, but only with a lower-case extension of exactly k or p after a nonempty
  // stem. So g.p with 1 is C, while .k, g.K, gk and a.pk with the same attribute fall back to F.
  const Row rows[] = {
      {2, 1, "g.k", 'C'}, {2, 2, "g.k", 'N'},   {2, 0, "g.k", 'F'}, {2, 1, "g.p", 'C'},
      {2, 2, "g.p", 'N'}, {2, 1, "g.txt", 'F'}, {2, 1, ".k", 'F'},  {2, 1, "g.K", 'F'},
      {2, 1, "gk", 'F'},  {2, 1, "a.pk", 'F'},  {1, 0, "sub", 'd'}, {1, 1, "sub.k", 'd'},
      {0, 0, "u", 'U'},   {0, 1, "u.k", 'U'},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cacheEntryLetter(row.kind, row.attribute, row.name), row.letter)
        << row.kind << " " << row.attribute << " " << row.name;
  }
}

TEST_F(CacheWrite, OnlyFrozenDirectoriesBelowThePrefixAreWritten) {
  host().addTree({"/r/toolbox/a/x.k", "/u/b/y.k", "/r/toolbox/c/z.k"});
  kpPath path = makePath();
  kpAddDir(path, "/r/toolbox/a", kpAddAtEnd);
  kpAddDir(path, "/u/b", kpAddAtEnd);
  kpAddDir(path, "/r/toolbox/c", kpAddAtEnd);
  kpFreeze(kpFindDirFullName(path, "/u/b"));
  // Of the three directories, /u/b is ruled out by its place and this one by its state, which
  // leaves a alone in the file.
  kpUnFreeze(kpFindDirFullName(path, "/r/toolbox/c"));
  std::string text = readFile(write(path));
  EXPECT_EQ(maskDate(text),
            kMaskedHeader + " <D name=\"a\">\n  <F name=\"x.k\"/>\n </D>\n" + kTrailer);
  ASSERT_GE(text.size(), 13u);
  // Spells out the closing tag, 12 characters and a line break, so the end of the file is checked
  // without relying on kTrailer.
  EXPECT_EQ(text.substr(text.size() - 13), "</Brisantex>\n");
}

TEST_F(CacheWrite, APathWithoutToolboxDirectoriesGivesHeaderAndTrailer) {
  host().addTree({"/u/b/y.k"});
  kpPath path = makePath();
  kpAddDir(path, "/u/b", kpAddAtEnd);
  EXPECT_EQ(maskDate(readFile(write(path))), kMaskedHeader + kTrailer);
}

TEST_F(CacheWrite, TheCurrentDirectoryIsNeverWritten) {
  size_t parentLength = 0;
  lastPathComponent(cwd_.c_str(), &parentLength);
  std::string parent = cwd_.substr(0, parentLength);
  ASSERT_GT(parent.size(), 1u) << "the working directory needs a parent below /";
  std::string sibling = parent + "/zz-toolbox-sibling";
  host().addTree({sibling + "/s.k", cwd_ + "/here.k"});
  // With the parent of the working directory as prefix, the working directory lies below the
  // prefix and is frozen as well, so it meets both conditions for being written and is still left
  // out. The sibling, which is written, shows that the prefix itself works.
  kpPath path = kpCreatePathWithPreFrozen(0, "cwd", parent.c_str(), kpCaseSensitive, false);
  kpFreeze(kpGetCWD(path));
  ASSERT_TRUE(kpIsFrozen(kpGetCWD(path)));
  kpAddDir(path, sibling.c_str(), kpAddAtEnd);
  EXPECT_EQ(
      maskDate(readFile(write(path))),
      kMaskedHeader + " <D name=\"zz-toolbox-sibling\">\n  <F name=\"s.k\"/>\n </D>\n" + kTrailer);
}

TEST_F(CacheWrite, NamesAreRelativeToThePrefixUnderThePathsCaseSetting) {
  host().addTree({"/r/toolbox/a/@w/w.k"});
  // The prefix differs from the directory only in case. It must still be recognised and cut off,
  // while the rest of the name keeps the directory's own spelling, giving a and a/@w.
  kpPath path = kpCreatePathWithPreFrozen(0, "loose", "/R/Toolbox", kpCaseInsensitive, false);
  kpAddDir(path, "/r/toolbox/a", kpAddAtEnd);
  ASSERT_TRUE(kpIsFrozen(kpFindDirFullName(path, "/r/toolbox/a")));
  EXPECT_EQ(maskDate(readFile(write(path))),
            kMaskedHeader +
                " <D name=\"a\">\n   <D name=\"a/@w\">\n    <F name=\"w.k\"/>\n   </D>\n </D>\n" +
                kTrailer);
}

TEST_F(CacheWrite, AnEmptyPrefixWritesEveryFrozenDirectory) {
  host().addTree({"/u/b/y.k"});
  // Without a prefix the added directory is frozen with no call to kpFreeze, and its name in the
  // file is the full path less the leading slash: /u/b becomes u/b.
  kpPath path = kpCreatePath(0, "all");
  kpAddDir(path, "/u/b", kpAddAtEnd);
  EXPECT_EQ(maskDate(readFile(write(path))),
            kMaskedHeader + " <D name=\"u/b\">\n  <F name=\"y.k\"/>\n </D>\n" + kTrailer);
}

// The frozen directory that is the prefix itself holds no entry of the
// cache: a toolbox prefix given as a path directory, and the root directory
// of a path with an empty prefix.
TEST_F(CacheWrite, TheDirectoryThatIsThePrefixItselfIsLeftOut) {
  struct Case {
    const char* pathName;
    const char* prefix;
    std::vector<std::string> tree;
    std::vector<const char*> dirs;  // the first is the prefix's own directory
    std::string body;
  } cases[] = {
      {"toolbox",
       "/r/toolbox",
       {"/r/toolbox/top.k", "/r/toolbox/@w/w.k", "/r/toolbox/a/x.k"},
       {"/r/toolbox", "/r/toolbox/a"},
       " <D name=\"a\">\n  <F name=\"x.k\"/>\n </D>\n"},
      {"root",
       "",
       {"/top.k", "/u/b/y.k"},
       {"/", "/u/b"},
       " <D name=\"u/b\">\n  <F name=\"y.k\"/>\n </D>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pathName);
    host().addTree(c.tree);
    kpPath path = kpCreatePathWithPreFrozen(0, c.pathName, c.prefix, kpCaseSensitive, false);
    for (const char* dir : c.dirs) kpAddDir(path, dir, kpAddAtEnd);
    // Makes sure the directory is missing from the file because it is the prefix itself, not
    // because it was never frozen. Its own contents, such as top.k and @w in the first case, are
    // missing with it.
    ASSERT_TRUE(kpIsFrozen(kpFindDirFullName(path, c.dirs[0])));
    EXPECT_EQ(maskDate(readFile(write(path))), kMaskedHeader + c.body + kTrailer);
    kpRemovePath(path);
  }
}

// Nothing is escaped, and the reader takes every byte but the few that end
// or change a name as it stands: line breaks, markup characters, control
// and non-UTF-8 bytes come back from the file as the directory listed them.
TEST_F(CacheWrite, NamesWithLineBreaksMarkupAndOddBytesComeBackAsListed) {
  const std::vector<std::string> entries = {
      "n\nl.k",    "c\rr.k",     "t\tb.k",      "l<t>.k",
      "a&b='c'.k", "e\x1b[2J.k", "h\xc3\xa9.k", "\xfe\x80.k",
  };
  // The package puts a line break into the name of a D element, so directory names are tested as
  // well as entry names.
  const std::string package = "/r/toolbox/a/+p\nq";
  std::vector<std::string> tree = {package + "/x.k", "/r/toolbox/a/s>t/"};
  for (const std::string& e : entries) tree.push_back("/r/toolbox/a/" + e);
  host().addTree(tree);
  std::string file;
  std::vector<std::string> listed;
  {
    kpPath path = makePath();
    ASSERT_NE(kpGetDirType(kpAddDir(path, "/r/toolbox/a", kpAddAtEnd)), kpDirNone);
    // The reference listing is taken before any cache is loaded, so it shows what the host
    // reports, not what the writer or reader made of it.
    listed = readThrough(path, "/r/toolbox/a").names;
    file = write(path);
  }
  kpPath path = makePath();
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  ASSERT_TRUE(kpInToolboxCacheMode()) << diagText();
  std::vector<std::string> cached = readThrough(path, "/r/toolbox/a").names;
  // The host lists "." and ".." too; the library keeps neither.
  listed.erase(std::remove_if(listed.begin(), listed.end(),
                              [](const std::string& n) { return n == "." || n == ".."; }),
               listed.end());
  // Only the set of names has to survive, as the file groups entries by kind and so need not keep
  // the host's order.
  std::sort(listed.begin(), listed.end());
  std::sort(cached.begin(), cached.end());
  EXPECT_EQ(cached, listed);
  // Eight files plus the package directory and the subdirectory s>t give 10; this guards against
  // two listings that agree because both lost a name.
  EXPECT_EQ(listed.size(), entries.size() + 2);
  // The result has no dot entries, which the host would have listed, so this listing came from the
  // cache.
  EXPECT_EQ(readThrough(path, package).names, std::vector<std::string>{"x.k"});
  EXPECT_TRUE(diagnostics().empty()) << diagText();
}

TEST_F(CacheWrite, AFileThatCannotBeOpenedGivesFalseAndNoMessage) {
  kpPath path = makePath();
  std::string file = temp_ / "no-such-dir/out.cache";
  EXPECT_FALSE(kpWritePathToCacheFile(path, file.c_str()));
  EXPECT_FALSE(kpWritePathToCacheFile(path, nullptr));
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  EXPECT_TRUE(host().errors().empty());
  EXPECT_TRUE(host().warnings().empty());
}

TEST_F(CacheWrite, AnExistingFileIsReplaced) {
  kpPath path = makePath();
  // This has to be the default name used by write(), so that both refer to one file. The 5000
  // characters are far longer than the header and trailer that replace them, so a file that was
  // overwritten but not cut short would show a tail of z.
  std::string file = cacheFile(std::string(5000, 'z'), "written.cache");
  write(path);
  EXPECT_EQ(maskDate(readFile(file)), kMaskedHeader + kTrailer);
}

TEST_F(CacheWrite, TheFileReflectsTheCacheNotTheDisk) {
  host().addTree({"/r/toolbox/a/x.k"});
  kpPath path = makePath();
  kpAddDir(path, "/r/toolbox/a", kpAddAtEnd);
  // The disk changes after the directory was listed and frozen: the file must still name x.k,
  // which is gone, and not new.k.
  host().addFile("/r/toolbox/a/new.k");
  host().remove("/r/toolbox/a/x.k");
  host().resetCalls();
  EXPECT_EQ(maskDate(readFile(write(path))),
            kMaskedHeader + " <D name=\"a\">\n  <F name=\"x.k\"/>\n </D>\n" + kTrailer);
  EXPECT_TRUE(host().callLog().empty());
}

// ---- Round trip.

using Hit = std::pair<std::string, int>;

// Takes over the search and destroys it, so a caller can pass a freshly created one and must not
// use it afterwards. A hit pairs the full name with the returned index, which is 1 for a .k file
// because k comes first in the extension list; 0 means there are no more hits.
std::vector<Hit> findFiles(kpSearch* search) {
  std::vector<Hit> hits;
  char name[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  // The bound turns a search that never ends into a failed comparison and not a hanging test.
  for (int guard = 0; guard < 1000; ++guard) {
    int index = kpFindNextFile(search, &dir, name);
    if (index == 0) break;
    hits.emplace_back(name, index);
  }
  kpDestroySearch(&search);
  return hits;
}

std::vector<Hit> listEverything(const kpPath& path) {
  std::vector<Hit> hits;
  // Neither a name nor extensions are given, so entries of any name are returned, not just files
  // that match.
  kpSearch* search = kpCreateAllSearch(path, nullptr, nullptr, kpNoReadCheck);
  char name[KP_FULL_NAME_BUFFER_SIZE];
  kpDir dir;
  for (int guard = 0; guard < 1000; ++guard) {
    int index = kpFindNextUnspecified(search, &dir, name);
    if (index == 0) break;
    hits.emplace_back(name, index);
  }
  kpDestroySearch(&search);
  return hits;
}

// The searches the round trip compares.
std::vector<std::vector<Hit>> runSearches(const kpPath& path) {
  const char* exts[] = {"k", "p", nullptr};
  std::vector<std::vector<Hit>> results;
  // The results are read by position later: these fifteen names fill 0 to 14, the three directory
  // and method searches 15 to 17 and the full listing 18. A new name goes at the end of the list,
  // and the expected size of 19 has to grow with it.
  for (const char* name : {"f", "g", "w", "c", "b", "p1", "pkg/p1", "pkg/inner/i", "pkg/c/c",
                           "pkg/pp", "ap", "pw", "h.txt", "o", "missing"}) {
    results.push_back(findFiles(kpCreateAllSearch(path, name, exts, kpNoReadCheck)));
  }
  kpDir a = kpFindDirFullName(path, "/r/toolbox/a");
  results.push_back(findFiles(kpCreateVisibleSearch(a, "ap", exts, kpNoReadCheck)));
  results.push_back(findFiles(kpCreateVisibleSearch(a, "w", exts, kpNoReadCheck)));
  results.push_back(findFiles(kpCreateMethodSearch(path, "w", exts, kpNoReadCheck)));
  results.push_back(listEverything(path));
  return results;
}

TEST_F(CacheWrite, ARoundTripGivesTheSameSearchHitsWithoutListingCachedDirectories) {
  addToolbox();
  std::string file;
  std::vector<std::vector<Hit>> before;
  {
    // The first half runs without a cache. Its search results are the reference, and its path goes
    // out of scope before the library is shut down.
    kpPath path = makePath();
    addDirs(path);
    before = runSearches(path);
    file = write(path);
  }
  // Shutting the library down between the halves keeps the second from drawing on directory
  // listings held by the first; what it gets without the host must come from the file.
  kpTerminate();
  // The searches find things in every kind of directory.
  ASSERT_EQ(before.size(), 19u);
  EXPECT_EQ(before[0], (std::vector<Hit>{{"/r/toolbox/a/f.k", 1}}));
  EXPECT_EQ(before[6], (std::vector<Hit>{{"/r/toolbox/a/+pkg/p1.k", 1}}));
  EXPECT_EQ(before[7], (std::vector<Hit>{{"/r/toolbox/a/+pkg/+inner/i.k", 1}}));
  EXPECT_EQ(before[8], (std::vector<Hit>{{"/r/toolbox/a/+pkg/@c/c.k", 1}}));
  EXPECT_EQ(before[10], (std::vector<Hit>{{"/r/toolbox/a/private/ap.k", 1}}));
  EXPECT_EQ(before[11], (std::vector<Hit>{{"/r/toolbox/a/@w/private/pw.k", 1}}));
  EXPECT_EQ(before.back().size(), 10u);

  // Drops the calls made by the first half, which did list these directories through the host.
  host().resetCalls();
  kpPath path = makePath();
  kpUseToolboxCache(path, file.c_str(), "/r", false);
  ASSERT_TRUE(kpInToolboxCacheMode());
  EXPECT_TRUE(diagnostics().empty()) << diagText();
  // The directories are added once the cache is in use, so that their listings can be taken from
  // it. Added earlier, they would be read from the host and the zero counts below would not hold.
  addDirs(path);
  EXPECT_EQ(runSearches(path), before);

  // Every directory the cache holds was listed from it.
  for (const char* dir :
       {"/r/toolbox/a", "/r/toolbox/a/@w", "/r/toolbox/a/@w/private", "/r/toolbox/a/+pkg",
        "/r/toolbox/a/+pkg/+inner", "/r/toolbox/a/+pkg/+inner/private", "/r/toolbox/a/+pkg/@c",
        "/r/toolbox/a/+pkg/private", "/r/toolbox/a/private", "/r/toolbox/b"}) {
    EXPECT_EQ(host().calls(Callback::ReadDirectory, dir), 0u) << dir;
  }
  // Covers the reads not named above: the host may list only the directories the file leaves out,
  // namely the working directory, the one outside the prefix and the unfrozen c.
  for (const std::string& dir : host().callArguments(Callback::ReadDirectory)) {
    EXPECT_TRUE(dir == cwd_ || dir == "/u/other" || dir == "/r/toolbox/c") << dir;
  }
  EXPECT_EQ(host().calls(Callback::ReadDirectory, "/r/toolbox/c"), 1u);  // not in the file

  EXPECT_TRUE(diagnostics().empty()) << diagText();  // toggles off

  // Written again from the cache-backed path, the file is the same.
  EXPECT_EQ(maskDate(readFile(write(path, "again.cache"))), maskDate(readFile(file)));
}

}  // namespace
