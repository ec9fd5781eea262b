// Comparison, separation, joining and extension routines on path names.
#include "names/path_strings.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "bxkpath.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, since only its sign is compared below: 5 gives 1 - 0
// = 1 and -3 gives 0 - 1 = -1.
int sign(int value) { return (value > 0) - (value < 0); }

// Null must compare equal to "" on either side and below any non-empty name. The direction of
// folding shows in "_" against "A": 0x5F is below 'a' (0x61), hence -1, while folding to upper
// case would compare it with 0x41 and give 1. The two UTF-8 letters differ in their second byte,
// 0x84 against 0xA4, and stay different even without case sensitivity.
TEST(CompareNames, OrdersLikeStrcmpAndFoldsOnlyAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive;
    int expected;
  } cases[] = {
      {"abc", "abc", true, 0},
      {"abc", "ABC", true, 1},
      {"abc", "ABC", false, 0},
      {"Private", "private", false, 0},
      {"a", "b", true, -1},
      {"B", "a", false, 1},
      {"abc", "ab", true, 1},
      {"ab", "abc", false, -1},
      {nullptr, "", true, 0},
      {"", nullptr, false, 0},
      {nullptr, nullptr, true, 0},
      {nullptr, "a", true, -1},
      {"\xC3\x84", "\xC3\xA4", false, -1},  // non-ASCII letters keep their case
      {"_", "A", false, -1},                // folding goes to lower case, like strcasecmp
      {"\xFF", "a", true, 1},               // bytes compare unsigned
  };
  for (const Case& c : cases) {
    // The null check comes first because building a std::string from a null pointer is undefined.
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(sign(compareNames(c.a, c.b, c.caseSensitive)), c.expected);
  }
}

// The count is an upper bound and the terminator still ends the comparison: "ab" equals "ab" with
// n = 10, yet sorts before "abc". "abcd" and "abxx" agree for n = 2 and differ at n = 3, where 'c'
// is below 'x'. With n = 0 nothing is compared, so the names are equal.
TEST(CompareNames, PrefixComparesAtMostNCharacters) {
  struct Case {
    const char* a;
    const char* b;
    size_t n;
    bool caseSensitive;
    int expected;
  } cases[] = {
      {"abcd", "abxx", 2, true, 0}, {"abcd", "abxx", 3, true, -1},
      {"a", "b", 0, true, 0},       {"Abc", "aBd", 2, false, 0},
      {"Abc", "aBd", 2, true, -1},  {"ab", "ab", 10, true, 0},
      {"ab", "abc", 10, true, -1},  {nullptr, "x", 1, false, -1},
      {nullptr, "", 5, true, 0},    {"/PRIVATE/x", "/private", 8, false, 0},
  };
  for (const Case& c : cases) {
    // Only a is checked for null here. A new row with a null b would need the same check.
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + c.b + " n=" + std::to_string(c.n));
    EXPECT_EQ(sign(compareNamePrefix(c.a, c.b, c.n, c.caseSensitive)), c.expected);
  }
}

// EXPECT_EQ on two char pointers compares addresses, not text, so this shows that no copy is made
// and the caller's string must outlive its use. Both setters write the one value that the getter
// reads. The closing null leaves no pathname set for later tests in the same process.
TEST(CurrentPathname, StoresThePointerItselfThroughBothSetters) {
  static const char first[] = "/first";
  static const char second[] = "/second";
  kpSetCurrentPathname(first);
  EXPECT_EQ(kpGetCurrentPathname(), first);
  EXPECT_TRUE(kpCurrentPathExists());
  kpSetDefaultPathname(second);
  EXPECT_EQ(kpGetCurrentPathname(), second);
  kpSetCurrentPathname(nullptr);
  EXPECT_EQ(kpGetCurrentPathname(), nullptr);
  EXPECT_FALSE(kpCurrentPathExists());
}

// Only the first character decides: "~x" counts as absolute before any expansion, "x~" does not.
TEST(IsAbsolutePath, LeadingSlashOrTildeOnly) {
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"/x", true}, {"~x", true},   {"~", true},    {"/", true},
               {"", false},  {"./x", false}, {"x/y", false}, {"x~", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kpIsAbsolutePath(c.name), c.expected);
  }
}

TEST(IsWinPathRemote, NeverOnThisPlatform) {
  EXPECT_FALSE(kpIsWinPathRemote("//server/share"));
  EXPECT_FALSE(kpIsWinPathRemote("\\\\server\\share"));
  EXPECT_FALSE(kpIsWinPathRemote(nullptr));
}

// ---- Separation.

struct SeparateCase {
  // Names are handed over as writable copies, because kpSeparatePathName takes a char pointer that
  // can also serve as its output.
  const char* path;
  size_t lastOffset;  // where the last component starts in path
  const char* dir;    // directory part as copied to a separate buffer
};

// Shared by the tests of kpSeparatePathName and lastPathComponent, so both must split alike.
// Offsets count bytes, not characters. Just one separator is dropped from the directory part:
// "a//b" splits at offset 2, leaving "a/" and "b". A lone leading '/' stays, so "/b" gives "/" and
// not "", which is what a name without any directory gives.
const SeparateCase kSeparateCases[] = {
    {"/a/b", 3, "/a"},
    {"/b", 1, "/"},
    {"b", 0, ""},
    {"/a/", 3, "/a"},
    {"/", 1, "/"},
    {"a/b/c.k", 4, "a/b"},
    {"//x", 2, "/"},
    {"a//b", 3, "a/"},
    {"/d\xC3\xA9/f\xC3\xA9", 5, "/d\xC3\xA9"},  // not 7-bit: multibyte-aware search
    {"\xC3\xA9", 0, ""},
};

TEST(SeparatePathName, SeparateBufferGetsDirectoryPart) {
  for (const SeparateCase& c : kSeparateCases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    char dir[64];
    memset(dir, '#', sizeof dir);
    // The filler ends in a terminator, so if the call wrote none, EXPECT_STREQ would show '#'
    // characters instead of reading past the array.
    dir[sizeof dir - 1] = '\0';
    char* last = kpSeparatePathName(&path[0], dir);
    // The result points into the name that was passed in, not into the directory buffer.
    EXPECT_EQ(last, &path[0] + c.lastOffset);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_EQ(path, c.path) << "the name itself is not modified";
  }
}

TEST(SeparatePathName, WithoutDirectoryBufferOnlyFindsLastComponent) {
  for (const SeparateCase& c : kSeparateCases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(kpSeparatePathName(&path[0], nullptr), &path[0] + c.lastOffset);
    EXPECT_EQ(path, c.path);
  }
}

// Passing one buffer as both arguments cuts the name where it stands. In "/a/b" the '/' at offset
// 2 becomes the terminator, so the buffer reads "/a" while the returned pointer still reaches "b"
// behind it.
TEST(SeparatePathName, InPlaceTerminatesAfterDirectoryPart) {
  struct Case {
    const char* path;
    const char* dir;   // what path holds afterwards
    const char* last;  // the returned component
  } cases[] = {
      {"/a/b", "/a", "b"},
      {"a/b/c", "a/b", "c"},
      {"/a/", "/a", ""},
      {"b", "b", "b"},  // no separator: untouched, the whole name is the component
      {"/", "/", ""},
      // Only the leading '/': the directory part "/" takes the byte the
      // component began with, so the component comes back empty.
      {"/b", "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The extra byte copies the terminator, which makes the vector exactly as large as the name
    // needs and gives the range checks below a true end.
    std::vector<char> buffer(c.path, c.path + strlen(c.path) + 1);
    char* last = kpSeparatePathName(buffer.data(), buffer.data());
    EXPECT_STREQ(buffer.data(), c.dir);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last, c.last);
    // An empty component could also come from a constant "", so the pointer itself is checked. For
    // "/a/" it stands on the terminator at offset 3, the last valid byte of four.
    EXPECT_GE(last, buffer.data());
    EXPECT_LT(last, buffer.data() + buffer.size());
  }
}

// A null name still clears the directory buffer, so a caller never reads an old directory from it.
TEST(SeparatePathName, NullPathEmptiesDirectoryBuffer) {
  char dir[8] = "junk";
  EXPECT_EQ(kpSeparatePathName(nullptr, dir), nullptr);
  EXPECT_STREQ(dir, "");
  EXPECT_EQ(kpSeparatePathName(nullptr, nullptr), nullptr);
}

TEST(LastPathComponent, AgreesWithSeparationWithoutModifying) {
  for (const SeparateCase& c : kSeparateCases) {
    SCOPED_TRACE(c.path);
    // Starts at a value no row expects, so a length that was not stored shows up even where 0 is
    // right, as for "b".
    size_t dirLength = 99;
    EXPECT_EQ(lastPathComponent(c.path, &dirLength), c.path + c.lastOffset);
    // The length replaces the copy of the directory part: 2 for "/a/b", and 1 for "/b", where the
    // root slash counts.
    EXPECT_EQ(dirLength, strlen(c.dir));
    EXPECT_EQ(lastPathComponent(c.path), c.path + c.lastOffset);
  }
  size_t dirLength = 99;
  EXPECT_EQ(lastPathComponent(nullptr, &dirLength), nullptr);
  EXPECT_EQ(dirLength, 0u);
}

// One trailing slash is ignored before the last component is taken. "/a/b/" therefore gives "b",
// but "a/b//" still ends in a slash after that and gives "".
TEST(ExtractSubdir, LastComponentIgnoringOneTrailingSlash) {
  struct Case {
    const char* dirName;
    const char* expected;
  } cases[] = {{"/a/b/", "b"}, {"/a/b", "b"}, {"b", "b"}, {"/b", "b"},   {"/", ""},
               {"//", ""},     {"x/", "x"},   {"", ""},   {"a/b//", ""}, {nullptr, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirName ? c.dirName : "(null)");
    char out[16] = "junk";
    EXPECT_EQ(kpExtractSubdir(out, c.dirName), out);
    EXPECT_STREQ(out, c.expected);
  }
  EXPECT_EQ(kpExtractSubdir(nullptr, "/a/b"), nullptr);
}

// ---- Joining.

TEST(AppendPathComponent, OneSeparatorBetweenTextAndTail) {
  struct Case {
    const char* text;
    // How many bytes of text are kept, which may be fewer than it holds: "abc" with n = 1 and tail
    // "x" gives "a/x". With n = 0 no separator is put before a plain tail, so "b" stays relative.
    size_t n;
    const char* tail;
    const char* expected;
  } cases[] = {
      {"a", 1, "b", "a/b"},  {"a/", 2, "b", "a/b"},   {"a/", 2, "/b", "a/b"},
      {"a", 1, "/b", "a/b"}, {"a", 1, "//b", "a//b"},  // one leading '/' is skipped
      {"", 0, "/b", "/b"},   {"", 0, "b", "b"},       {"abc", 1, "x", "a/x"},
      {"a", 1, "", "a/"},    {"/", 1, "/b", "/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " + " + c.tail);
    char buffer[32];
    strcpy(buffer, c.text);
    EXPECT_EQ(appendPathComponent(buffer, c.n, c.tail), buffer);
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(CombinePathName, JoinsDirectoryAndNameWithOneSeparator) {
  struct Case {
    const char* dir;
    const char* name;
    const char* expected;
  } cases[] = {{"a", "b", "a/b"},
               {"a/", "/b", "a/b"},
               {"", "/b", "/b"},
               {"/d", "f.k", "/d/f.k"},
               {"/", "x", "/x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
    char out[32] = "junk";
    EXPECT_EQ(kpCombinePathName(out, c.dir, c.name), out);
    EXPECT_STREQ(out, c.expected);
    // The output may be the directory buffer itself.
    char inPlace[32];
    // Here the directory is input and output at once, so it must not be overwritten before it has
    // been read.
    strcpy(inPlace, c.dir);
    EXPECT_STREQ(kpCombinePathName(inPlace, inPlace, c.name), c.expected);
  }
}

TEST(ConcatPathName, AppendsInPlaceAndSubdirIsTheSame) {
  char path[32] = "a";
  EXPECT_EQ(kpConcatPathName(path, "b"), path);
  EXPECT_STREQ(path, "a/b");
  EXPECT_EQ(kpConcatPathSubdir(path, "/c"), path);
  EXPECT_STREQ(path, "a/b/c");
  // The root already ends in a separator, so the result is "/@Q" and not "//@Q".
  char root[8] = "/";
  EXPECT_STREQ(kpConcatPathSubdir(root, "@Q"), "/@Q");
}

// Unlike kpCombinePathName, this join puts in a '/' even after one that is there, so "/d/" and "x"
// give "/d//x". Names that begin with "/", "~", "./" or "../" are returned as they are. The dots
// need their slash for that: ".", ".." and "..x" are joined to the directory.
TEST(CombineDirectory, ResolvesRelativeNamesAgainstDirectory) {
  struct Case {
    const char* dir;
    const char* name;
    const char* expected;
  } cases[] = {
      {"/d", "x", "/d/x"},     {"/d", "../x", "../x"},
      {"/d", "..x", "/d/..x"}, {"/d/", "x", "/d//x"},
      {"/d", "./x", "./x"},    {"/d", "/x", "/x"},
      {"/d", "~u/x", "~u/x"},  {"/d", ".", "/d/."},
      {"/d", "..", "/d/.."},   {"/d", ".hidden", "/d/.hidden"},
      {"", "x", "/x"},         {"/d", "", "/d/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
    char out[32] = "junk";
    EXPECT_EQ(kpCombineDirectory(out, c.dir, c.name), 1);
    EXPECT_STREQ(out, c.expected);
  }
}

// The limit is 1280 bytes without the terminator, and the added '/' counts. 1000 + 1 + 279 is
// exactly 1280 and passes; a name of 280 makes 1281 and is refused. An absolute name is measured
// alone, so 1280 passes whatever the directory's length.
TEST(CombineDirectory, ResultsOverTheFullNameLimitAreRefused) {
  struct Case {
    size_t dirLength;
    size_t nameLength;
    bool absolute;  // the name starts with '/' and is used as it is
    int expected;
  } cases[] = {
      {1000, 279, false, 1}, {1000, 280, false, 0}, {1279, 0, false, 1},
      {1280, 0, false, 0},   {0, 1279, false, 1},   {0, 1280, false, 0},
      {5, 1280, true, 1},    {5, 1281, true, 0},    {4000, 4000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dirLength) + " + " + std::to_string(c.nameLength) +
                 (c.absolute ? " absolute" : ""));
    std::string dir(c.dirLength, 'd');
    std::string name(c.nameLength, 'n');
    // Replaces the first letter rather than adding one, so nameLength stays the true length.
    if (c.absolute) name[0] = '/';
    std::vector<char> out(1281, '#');  // exactly the documented buffer
    int result = kpCombineDirectory(out.data(), dir.c_str(), name.c_str());
    EXPECT_EQ(result, c.expected);
    if (result == 1) {
      std::string expected = c.absolute ? name : dir + "/" + name;
      EXPECT_EQ(std::string(out.data()), expected);
    } else {
      // Compared over the full 1281 bytes and not as a C string, because an untouched buffer has
      // no terminator.
      EXPECT_EQ(std::string(out.begin(), out.end()), std::string(1281, '#'))
          << "a refused result leaves out unwritten";
    }
  }
}

// ---- Extensions.

TEST(FindFileExt, LastDotOfTheLastComponent) {
  // The index counts from the start of the whole name, as in "d.d/f.k", where it is 5. A dot in a
  // directory does not count, while a leading dot of the last component does.
  struct Case {
    const char* name;
    int expected;
  } cases[] = {{nullptr, -1}, {"", -1},  {"a.b/c", -1},  {"x.tar.gz", 5}, {".profile", 0},
               {"d/.x", 2},   {"f", -1}, {"d.d/f.k", 5}, {"f.", 1},       {"/a/b/", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(kpFindFileExt(c.name), c.expected);
  }
}

TEST(ChangeFileExtension, ReplacesOrAddsExtension) {
  // The new extension brings its own dot, and an empty one just removes the old: "f.k" becomes
  // "f". Since a leading dot starts an extension here, "/d/.rc" turns into "/d/.k".
  struct Case {
    const char* name;
    const char* newExt;
    const char* expected;
  } cases[] = {{"f.k", ".p", "f.p"},       {"f", ".p", "f.p"},
               {"a.b/c", ".k", "a.b/c.k"}, {"x.tar.gz", ".bz2", "x.tar.bz2"},
               {"/d/.rc", ".k", "/d/.k"},  {"f.k", "", "f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[32] = "junk";
    EXPECT_EQ(kpChangeFileExtension(c.name, out, c.newExt), out);
    EXPECT_STREQ(out, c.expected);
  }
}

// The search does not stop at a '/', so "a.b/c" is cut to "a", where kpFindFileExt finds no
// extension. A dot at offset 0 cuts nothing: ".rc" stays whole, but "d/.x" loses its last
// component and becomes "d/".
TEST(GetBaseFileName, DropsTextFromTheLastDotAnywhere) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"a.b/c", "a"}, {".rc", ".rc"}, {"f.k", "f"}, {"x.tar.gz", "x.tar"},
               {"f", "f"},     {"d/.x", "d/"}, {"", ""},     {"/d/f.k", "/d/f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[32] = "junk";
    EXPECT_EQ(kpGetBaseFileName(c.name, out), out);
    EXPECT_STREQ(out, c.expected);
  }
  char out[8] = "junk";
  EXPECT_STREQ(kpGetBaseFileName(nullptr, out), "");
}

}  // namespace
