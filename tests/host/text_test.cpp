// Lower-casing, the seven-bit test and stepping through UTF-8 names.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "host/host.h"

namespace {

// Printable form of a test string: bytes >= 0x80 as \xNN.
std::string escaped(const char* text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      out += "\\x";
      out += digits[*p >> 4];
      out += digits[*p & 15];
    }
  }
  return out + "\"";
}

struct LowerCase {
  const char* input;
  const char* expected;
};

void PrintTo(const LowerCase& c, std::ostream* os) { *os << escaped(c.input); }

class LowerCaseInPlace : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowerCaseInPlace, ChangesOnlyAsciiCapitals) {
  std::string text = GetParam().input;
  lowerCaseInPlace(&text[0]);
  EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LowerCaseInPlace,
    ::testing::Values(LowerCase{"", ""}, LowerCase{"foo", "foo"}, LowerCase{"FOO", "foo"},
                      LowerCase{"MyClass", "myclass"}, LowerCase{"@Cls/+Pkg_9", "@cls/+pkg_9"},
                      LowerCase{"AZaz[`@", "azaz[`@"},
                      // UTF-8 capitals (Ä, Ö, É) keep their bytes; ASCII around them changes.
                      LowerCase{"\xC3\x84X\xC3\x96", "\xC3\x84x\xC3\x96"},
                      LowerCase{"CAF\xC3\x89", "caf\xC3\x89"}));

TEST(LowerCaseInPlace, StopsAtTheTerminator) {
  char text[] = "AB\0CD";
  lowerCaseInPlace(text);
  EXPECT_EQ(std::string(text, 5), std::string("ab\0CD", 5));
  lowerCaseInPlace(nullptr);
}

TEST(IsSevenBitString, LooksOnlyAtTheGivenLength) {
  const char mixed[] = "abc\xC3\xA4z";
  EXPECT_TRUE(isSevenBitString(mixed, 0));
  EXPECT_TRUE(isSevenBitString(mixed, 3));
  EXPECT_FALSE(isSevenBitString(mixed, 4));
  EXPECT_FALSE(isSevenBitString(mixed, strlen(mixed)));
  EXPECT_TRUE(isSevenBitString("/usr/\x7F", 6));
  EXPECT_FALSE(isSevenBitString("\x80", 1));
}

struct SlashCase {
  const char* text;
  size_t expected;
};

void PrintTo(const SlashCase& c, std::ostream* os) { *os << escaped(c.text); }

class PathnameIndex : public ::testing::TestWithParam<SlashCase> {};

TEST_P(PathnameIndex, FindsTheLastSlash) {
  const char* text = GetParam().text;
  EXPECT_EQ(pathnameIndex(text, strlen(text)), GetParam().expected) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Utf8Names, PathnameIndex,
    ::testing::Values(SlashCase{"", SIZE_MAX}, SlashCase{"abc", SIZE_MAX},
                      SlashCase{"\xC3\xA4\xC3\xB6", SIZE_MAX}, SlashCase{"/", 0},
                      SlashCase{"/a/b", 2}, SlashCase{"/a/", 2},
                      // "/ä/ö": ä takes bytes 1-2, so the second slash is byte 3.
                      SlashCase{"/\xC3\xA4/\xC3\xB6", 3},
                      // Three- and four-byte characters before the slash.
                      SlashCase{"\xE2\x82\xAC\xF0\x9D\x84\x9E/x", 7}));

TEST(PathnameIndex, IgnoresSlashesBeyondTheLength) {
  const char text[] = "/\xC3\xA4/b/c";
  EXPECT_EQ(pathnameIndex(text, 3), 0u);
  EXPECT_EQ(pathnameIndex(text, 4), 3u);
  EXPECT_EQ(pathnameIndex(text, 0), SIZE_MAX);
}

TEST(PrevMultiByteChar, StepsBackOneWholeCharacter) {
  // a (1 byte), ä (2), € (3), 𝄞 (4), b (1): characters start at 0, 1, 3, 6, 10.
  const char text[] =
      "a\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E"
      "b";
  struct Step {
    int position;
    int expected;
  };
  const Step steps[] = {{11, 10}, {10, 6}, {6, 3}, {3, 1}, {1, 0}, {0, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(prevMultiByteChar(text, text + s.position) - text, s.expected)
        << "from byte " << s.position;
  }
}

TEST(PrevMultiByteChar, NeverStepsBeforeTheStart) {
  // Start in the middle of a character: only continuation bytes lie
  // between start and position.
  const char text[] = "\xF0\x9D\x84\x9E";
  const char* start = text + 1;
  for (int position = 1; position <= 4; ++position) {
    const char* previous = prevMultiByteChar(start, text + position);
    EXPECT_GE(previous, start) << "from byte " << position;
    EXPECT_LT(previous, text + position > start ? text + position : start + 1);
  }
  EXPECT_EQ(prevMultiByteChar(start, start), start);
}

}  // namespace
