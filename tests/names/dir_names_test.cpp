// Directory-name normalisation, its reporting wrappers and directory-list stepping.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bxkpath.h"
#include "host/host.h"
#include "names/path_strings.h"

namespace {

// The fixed part of the message. The reporting wrappers add ": " and the name, which is why the
// tests below build their expected texts from it.
const std::string kTooLong = "Directory name too long";
const std::string kNoMemory = "Not enough memory to add directory";

// ---- Normalisation.

struct Normalized {
  // Null on success, otherwise the text of the reason.
  const char* failure;
  // Owned by the test once the call succeeds, and released with kpFreeNormalizedDirName.
  char* name;
  int length;
};

// Fills both outputs with junk before the call, so a test that expects null or 0 proves that the
// call wrote them.
Normalized normalize(const std::string& name, bool strip) {
  Normalized result;
  result.name = reinterpret_cast<char*>(0x1);  // must be reset by the call
  result.length = 99;
  result.failure = kpNormalizeDirName(name.c_str(), strip, 0, &result.length, &result.name);
  return result;
}

// The strip flag also removes trailing ':' and ';'. These go before the slashes and are not looked
// for again: "/a/b/:;" becomes "/a/b", but "a/:/" only loses its last slash and stays "a/:". A
// name made of slashes keeps one, and inner "//", "." and ".." are left alone.
TEST(NormalizeDirName, DropsTrailingSeparatorsOnly) {
  unsetenv("HOME");
  struct Case {
    const char* name;
    bool strip;
    const char* expected;
  } cases[] = {
      {"/a/b///", false, "/a/b"}, {"/", false, "/"},
      {"///", false, "/"},        {"/a/b/:;", true, "/a/b"},
      {";;", true, ""},           {"/a/b:", false, "/a/b:"},
      {"/a/b:", true, "/a/b"},    {"a/:/", true, "a/:"},
      {"/:", true, "/"},          {"a//b/./../", false, "a//b/./.."},
      {"Abc/", true, "Abc"},      {"~/x/", false, "~/x"},  // HOME unset
      {"/;:;", true, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.strip ? " strip" : ""));
    Normalized n = normalize(c.name, c.strip);
    EXPECT_EQ(n.failure, nullptr);
    // Even a name stripped to nothing, such as ";;", comes back as an allocated empty string and
    // not as null.
    ASSERT_NE(n.name, nullptr);
    EXPECT_STREQ(n.name, c.expected);
    EXPECT_EQ(n.length, static_cast<int>(strlen(c.expected)));
    kpFreeNormalizedDirName(n.name);
  }
}

// An empty argument is no failure, yet it yields a null name, unlike ";;", which becomes empty
// only through stripping.
TEST(NormalizeDirName, EmptyNameProducesNothing) {
  Normalized n = normalize("", true);
  EXPECT_EQ(n.failure, nullptr);
  EXPECT_EQ(n.name, nullptr);
  EXPECT_EQ(n.length, 0);
  kpFreeNormalizedDirName(nullptr);  // accepted, does nothing
}

TEST(NormalizeDirName, ExpandsLeadingTilde) {
  setenv("HOME", "/h", 1);
  Normalized n = normalize("~/src/", false);
  EXPECT_EQ(n.failure, nullptr);
  EXPECT_STREQ(n.name, "/h/src");
  EXPECT_EQ(n.length, 6);
  kpFreeNormalizedDirName(n.name);
}

// The length is measured after the tilde is expanded and before trailing slashes are trimmed. A
// home of 1020 bytes plus "/src" makes 1024 and passes. A name of 1024 letters and a slash is
// refused, although trimming would bring it down to 1024.
TEST(NormalizeDirName, WorkingNameIsLimitedTo1024Bytes) {
  struct Case {
    std::string home;  // empty: HOME unset
    std::string name;
    bool accepted;
  } cases[] = {
      {"", "/" + std::string(1023, 'a'), true},
      {"", "/" + std::string(1024, 'a'), false},
      {"", std::string(1024, 'a') + "/", false},  // the limit applies before trimming
      {"", std::string(100000, 'a'), false},
      {"/" + std::string(1019, 'h'), "~/src", true},    // expands to exactly 1024
      {"/" + std::string(1019, 'h'), "~/srcx", false},  // 1025
      {"/" + std::string(5000, 'h'), "~/x", false},     // far past the local buffer
      {"/h", "~/" + std::string(1021, 'x'), true},
      {"/h", "~/" + std::string(1022, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("HOME " + std::to_string(c.home.size()) + ", name " +
                 std::to_string(c.name.size()));
    // HOME is set or unset for every row, since a value left by the row before would change how a
    // tilde expands.
    if (c.home.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", c.home.c_str(), 1);
    }
    Normalized n = normalize(c.name, false);
    if (c.accepted) {
      EXPECT_EQ(n.failure, nullptr);
      ASSERT_NE(n.name, nullptr);
      // Each accepted row is built to come out at exactly the limit, so one constant serves them
      // all.
      EXPECT_EQ(n.length, 1024);
      kpFreeNormalizedDirName(n.name);
    } else {
      ASSERT_NE(n.failure, nullptr);
      EXPECT_EQ(std::string(n.failure), kTooLong);
      EXPECT_EQ(n.name, nullptr);
      EXPECT_EQ(n.length, 0);
    }
  }
}

TEST(NormalizeDirName, ReportsFailedAllocation) {
  hostFailAllocationAt(1);
  Normalized n = normalize("/a/b", false);
  // Set back before the first ASSERT, which could leave the test early with the failure still
  // armed.
  hostFailAllocationAt(0);
  ASSERT_NE(n.failure, nullptr);
  EXPECT_EQ(std::string(n.failure), kNoMemory);
  EXPECT_EQ(n.name, nullptr);
  EXPECT_EQ(n.length, 0);
}

// A normalised name costs exactly one block, and freeing it brings the count back. The count is
// compared with its value before the call, so blocks already in use do not matter.
TEST(NormalizeDirName, AllocationIsReleasedByFree) {
  hostResetAllocStats();
  int64_t before = hostAllocStats().blocksInUse;
  Normalized n = normalize("/a/b/", false);
  EXPECT_EQ(hostAllocStats().blocksInUse, before + 1);
  kpFreeNormalizedDirName(n.name);
  EXPECT_EQ(hostAllocStats().blocksInUse, before);
}

// ---- Reporting wrappers.

std::vector<std::string>* errors = nullptr;
// The message functions installed by the fixture capture nothing, so they reach the running test's
// vectors through these two pointers. They are valid only between SetUp and TearDown.
std::vector<std::string>* warnings = nullptr;

// Collects the messages the library sends, errors and warnings apart, so that a test can check
// both the text and the channel. Each test gets a new fixture object and so starts with empty
// lists.
class ReportingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests set HOME and leave it set, so it is cleared before each one.
    unsetenv("HOME");
    errors = &errorTexts;
    warnings = &warningTexts;
    kpSetMessageFcns([](const char* text) { errors->push_back(text); },
                     [](const char* text) { warnings->push_back(text); }, nullptr);
  }
  void TearDown() override {
    // The functions are removed before the pointers are cleared, as a message arriving in between
    // would go through a null pointer. The allocation setting is reset here for the tests that arm
    // a failure and do not undo it.
    kpSetMessageFcns(nullptr, nullptr, nullptr);
    hostFailAllocationAt(0);
    errors = warnings = nullptr;
  }
  std::vector<std::string> errorTexts;
  std::vector<std::string> warningTexts;
};

using NormalizeAndSplit = ReportingTest;

// The result is the length up to and including the last slash, so result and lastLen add up to the
// length of the normalised name: 5 + 3 for "/usr/lib". Lengths are in bytes, so "f\xC3\xA9" counts
// 3. The root has no last component and gives 1 and 0.
TEST_F(NormalizeAndSplit, GivesParentLengthAndLastComponentLength) {
  struct Case {
    const char* name;
    const char* normalized;
    int lastLen;
    int result;
  } cases[] = {
      {"/usr/lib/", "/usr/lib", 3, 5},
      {"lib", "lib", 3, 0},
      {"/x", "/x", 1, 1},
      {"/", "/", 0, 1},
      {"a/b/c//", "a/b/c", 1, 4},
      {"/d\xC3\xA9/f\xC3\xA9", "/d\xC3\xA9/f\xC3\xA9", 3, 5},
      {"/a/b:", "/a/b:", 2, 3},  // list separators are not stripped here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char* name = nullptr;
    int lastLen = -7;
    EXPECT_EQ(normalizeAndSplitDirName(c.name, &name, &lastLen), c.result);
    EXPECT_EQ(lastLen, c.lastLen);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.normalized);
    kpFreeNormalizedDirName(name);
    // The last length is optional. This second call hands out a new name, which needs its own
    // release.
    EXPECT_EQ(normalizeAndSplitDirName(c.name, &name, nullptr), c.result);
    kpFreeNormalizedDirName(name);
  }
  EXPECT_TRUE(errorTexts.empty());
}

// A result of 0 without an error also occurs for a plain "lib"; the null name tells the two apart.
// A real failure gives -1.
TEST_F(NormalizeAndSplit, NullOrEmptyNameGivesNothing) {
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    char* out = reinterpret_cast<char*>(0x1);
    int lastLen = 5;
    EXPECT_EQ(normalizeAndSplitDirName(name, &out, &lastLen), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(lastLen, 0);
  }
  EXPECT_TRUE(errorTexts.empty());
}

// The quoted name has its own limit of 1281 bytes, apart from the 1024 a name may have. In the
// last row the two-byte character would start at byte 1281, so the quote ends after 1280. Each
// failure must send exactly one error and no warning.
TEST_F(NormalizeAndSplit, FailureSendsErrorQuotingAtMost1281Characters) {
  struct Case {
    std::string name;
    std::string quoted;
  } cases[] = {
      {std::string(1025, 'a'), std::string(1025, 'a')},
      {std::string(1281, 'b'), std::string(1281, 'b')},
      {std::string(3000, 'c'), std::string(1281, 'c')},
      // A '%' in the name reaches the host as it is.
      {"/%s%n%d" + std::string(1100, 'd'), "/%s%n%d" + std::string(1100, 'd')},
      // A two-byte character across the cut is left out whole.
      {std::string(1280, 'e') + "\xC3\xA9" + "tail", std::string(1280, 'e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    errorTexts.clear();
    char* out = reinterpret_cast<char*>(0x1);
    int lastLen = 5;
    EXPECT_EQ(normalizeAndSplitDirName(c.name.c_str(), &out, &lastLen), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(lastLen, 0);
    ASSERT_EQ(errorTexts.size(), 1u);
    EXPECT_EQ(errorTexts[0], kTooLong + ": " + c.quoted);
  }
  EXPECT_TRUE(warningTexts.empty());
}

// The home of 1101 bytes plus "/dir" makes 1105 and fails, but the message shows the short name as
// the caller gave it.
TEST_F(NormalizeAndSplit, QuotesTheNameBeforeExpansion) {
  setenv("HOME", ("/" + std::string(1100, 'h')).c_str(), 1);
  char* out = nullptr;
  EXPECT_EQ(normalizeAndSplitDirName("~/dir", &out, nullptr), -1);
  ASSERT_EQ(errorTexts.size(), 1u);
  EXPECT_EQ(errorTexts[0], kTooLong + ": ~/dir");
}

TEST_F(NormalizeAndSplit, AllocationFailureSendsError) {
  hostFailAllocationAt(1);
  char* out = nullptr;
  int lastLen = 5;
  EXPECT_EQ(normalizeAndSplitDirName("/a/b", &out, &lastLen), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(lastLen, 0);
  ASSERT_EQ(errorTexts.size(), 1u);
  EXPECT_EQ(errorTexts[0], kNoMemory + ": /a/b");
}

TEST_F(NormalizeAndSplit, NoMessageFunctionsInstalledIsHarmless) {
  // Takes out the functions SetUp installed; the failure must still be reported through the
  // result.
  kpSetMessageFcns(nullptr, nullptr, nullptr);
  char* out = nullptr;
  EXPECT_EQ(normalizeAndSplitDirName(std::string(2000, 'a').c_str(), &out, nullptr), -1);
  EXPECT_EQ(out, nullptr);
}

using NormalizeWithWarning = ReportingTest;

// Returns 0 for a name that strips to nothing, yet hands out an allocation, so a caller has to
// release the name whatever the result is.
TEST_F(NormalizeWithWarning, ReturnsNormalizedLength) {
  struct Case {
    const char* name;
    bool strip;
    const char* normalized;
    int result;
  } cases[] = {{"/a/b/", false, "/a/b", 4},
               {"/a/b:", true, "/a/b", 4},
               {";;", false, ";;", 2},
               {"/", true, "/", 1},
               {";;", true, "", 0}};  // empty after stripping: 0, name still allocated
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char* name = nullptr;
    EXPECT_EQ(normalizeDirNameWithWarning(c.name, c.strip, &name), c.result);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.normalized);
    kpFreeNormalizedDirName(name);
  }
  EXPECT_TRUE(warningTexts.empty());
}

// Failure returns 0 here, not -1, and the null name sets it apart from a name stripped to nothing.
// The warning quotes the argument before stripping, so "/x:" keeps its colon.
TEST_F(NormalizeWithWarning, FailureSendsWarningNotError) {
  std::string name(2000, 'w');
  char* out = reinterpret_cast<char*>(0x1);
  EXPECT_EQ(normalizeDirNameWithWarning(name.c_str(), true, &out), 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(warningTexts.size(), 1u);
  EXPECT_EQ(warningTexts[0], kTooLong + ": " + std::string(1281, 'w'));

  warningTexts.clear();
  hostFailAllocationAt(1);
  EXPECT_EQ(normalizeDirNameWithWarning("/x:", true, &out), 0);
  ASSERT_EQ(warningTexts.size(), 1u);
  EXPECT_EQ(warningTexts[0], kNoMemory + ": /x:");
  EXPECT_TRUE(errorTexts.empty());
}

using NextPathListElement = ReportingTest;

// Moves over one element and one separator, so "a;;b" gives offset 2 and leaves an empty element
// for the next step. At the end of the list the pointer does not move, so a loop has to test for
// the NUL itself.
TEST_F(NextPathListElement, StepsPastTheNextSeparator) {
  struct Case {
    const char* list;
    size_t offset;
  } cases[] = {{"a:b;c", 2}, {"c", 1}, {"b;c", 2}, {"", 0}, {":x", 1}, {"a;;b", 2}, {"/a/b;", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(nextPathListElement(c.list), c.list + c.offset);
  }
  EXPECT_TRUE(warningTexts.empty());
}

// The steps are "/a/:", "b/;", ";" and "/c/d;". The third strips to nothing and is not collected,
// which leaves three elements.
TEST_F(NextPathListElement, WalkingAListYieldsEachNormalizedElement) {
  const char* list = "/a/:b/;;/c/d;";
  std::vector<std::string> elements;
  for (const char* p = list; *p != '\0';) {
    const char* next = nextPathListElement(p);
    ASSERT_NE(next, nullptr);
    // The piece still ends in its separator, which the strip flag removes in the call below.
    std::string element(p, next);
    char* name = nullptr;
    if (normalizeDirNameWithWarning(element.c_str(), true, &name) > 0) elements.push_back(name);
    // Runs on each pass, also for a skipped element, since that one was allocated too.
    kpFreeNormalizedDirName(name);
    p = next;
  }
  EXPECT_EQ(elements, (std::vector<std::string>{"/a", "b", "/c/d"}));
}

// The limit applies to one element and not to the list: 1024 letters and ":b" pass although the
// list has 1026 bytes. A refused list is quoted from the element to its end. The 2002 bytes of the
// last row are cut to 1276 and "...", where the error above is cut without dots.
TEST_F(NextPathListElement, ElementOver1024BytesWarnsAndStops) {
  struct Case {
    std::string list;
    bool accepted;
    std::string warned;  // the argument as the warning shows it
  } cases[] = {
      {std::string(1024, 'a') + ":b", true, ""},
      {std::string(1024, 'a'), true, ""},
      {std::string(1025, 'a') + ":b", false, std::string(1025, 'a') + ":b"},
      {std::string(1025, 'a'), false, std::string(1025, 'a')},
      // The whole remaining list is the argument, shortened when over 1280.
      {std::string(2000, 'a') + ";b", false, std::string(1276, 'a') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.size());
    warningTexts.clear();
    const char* next = nextPathListElement(c.list.c_str());
    if (c.accepted) {
      EXPECT_NE(next, nullptr);
      EXPECT_TRUE(warningTexts.empty());
    } else {
      EXPECT_EQ(next, nullptr);
      ASSERT_EQ(warningTexts.size(), 1u);
      EXPECT_EQ(warningTexts[0], kTooLong + ": " + c.warned);
    }
  }
}

}  // namespace
