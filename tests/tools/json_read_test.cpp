// kpath's strict JSON reader: what it accepts, what it refuses and where.
#include "../../tools/kpath/protocol/json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kpath::JsonValue;

// One text and the form it must take after a round trip through readJson and compactJson.
struct Accepted {
  std::string text;
  std::string compact;  // the value written back by compactJson
};

TEST(JsonRead, AcceptsEveryFormOfTheGrammar) {
  const Accepted cases[] = {
      {"null", "null"},
      {" \t\r\n true \n", "true"},
      {"false", "false"},
      {"0", "0"},
      {"-0", "-0"},
      {"12", "12"},
      {"-3.25e+10", "-3.25e+10"},
      {"1E-2", "1E-2"},
      {"\"\"", "\"\""},
      {"\"a\\\"b\\\\c\\/d\"", "\"a\\\"b\\\\c/d\""},
      {"\"\\b\\f\\n\\r\\t\"", "\"\\u0008\\u000c\\n\\r\\t\""},
      {"\"\\u00e9\\u20AC\"", "\"\xC3\xA9\xE2\x82\xAC\""},
      {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
      {"\"\xC3\xA9\xF0\x9F\x98\x80\"", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1, [2, []], {\"a\": null}]", "[1, [2, []], {\"a\": null}]"},
      {"{\"b\":1,\"a\":{\"c\":[true,false]}}", "{\"b\": 1, \"a\": {\"c\": [true, false]}}"},
  };
  for (const Accepted& c : cases) {
    JsonValue value;
    std::string error;
    // A fatal check, since the value of a refused text would make the comparison below
    // meaningless.
    ASSERT_TRUE(kpath::readJson(c.text, value, error)) << c.text << ": " << error;
    EXPECT_EQ(kpath::compactJson(value), c.compact) << c.text;
  }
}

TEST(JsonRead, GivesTypedValuesAndMembersInOrder) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(kpath::readJson(R"({"jsonrpc":"2.0","id":7,"params":{"name":"a\u0062","all":true}})",
                              v, error));
  ASSERT_TRUE(v.isObject());
  ASSERT_EQ(v.members.size(), 3u);
  EXPECT_EQ(v.members[0].first, "jsonrpc");
  EXPECT_EQ(v.members[2].first, "params");
  // find() gives a null pointer for an absent member, so presence is asserted before the pointer
  // is used.
  ASSERT_NE(v.find("id"), nullptr);
  EXPECT_TRUE(v.find("id")->isNumber());
  EXPECT_EQ(v.find("id")->text, "7");
  const JsonValue* params = v.find("params");
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->find("name")->text, "ab");
  EXPECT_TRUE(params->find("all")->isBool());
  EXPECT_TRUE(params->find("all")->boolean);
  EXPECT_EQ(v.find("method"), nullptr);
}

struct Refused {
  // A std::string can carry its length, which the last case needs: its text holds a NUL byte that
  // would end a C string.
  std::string text;
  std::string error;  // "OFFSET: reason"
};

// Offsets count bytes from 0 and name the spot of the fault. The duplicate key is reported at the
// second key's opening quote, 7, and an escape that cannot complete a surrogate pair just behind
// that escape, 13.
TEST(JsonRead, RefusesWhatTheStandardDoesNotAllowAndSaysWhere) {
  const Refused cases[] = {
      {"", "0: unexpected end of text"},
      {"   ", "3: unexpected end of text"},
      {"nul", "0: invalid literal"},
      {"True", "0: unexpected character"},
      {"'a'", "0: unexpected character"},
      {"NaN", "0: unexpected character"},
      {"01", "1: leading zero in a number"},
      {"-", "1: expected a digit"},
      {"1.", "2: expected a digit"},
      {".5", "0: unexpected character"},
      {"1e", "2: expected a digit"},
      {"+1", "0: unexpected character"},
      {"[1,]", "3: unexpected character"},
      {"[1 2]", "3: expected ',' or ']'"},
      {"{\"a\":1,}", "7: expected a string key"},
      {"{a:1}", "1: expected a string key"},
      {"{\"a\" 1}", "5: expected ':'"},
      {"{\"a\":1,\"a\":2}", "7: duplicate key"},
      {"\"abc", "4: unterminated string"},
      {"\"a\tb\"", "2: control character in a string"},
      {"\"\\x\"", "2: invalid escape"},
      {"\"\\u12G4\"", "5: invalid \\u escape"},
      {"\"\\u12", "3: truncated \\u escape"},
      {"\"\\ud800\"", "7: unpaired high surrogate"},
      {"\"\\ud800\\u0041\"", "13: unpaired high surrogate"},
      {"\"\\udc00\"", "7: unpaired low surrogate"},
      {"\"\xFF\"", "1: invalid UTF-8"},
      {"\"\xC0\xAF\"", "1: invalid UTF-8"},
      {"\"\xED\xA0\x80\"", "1: invalid UTF-8"},
      {"\"\xE2\x82\"", "1: invalid UTF-8"},
      {"{} {}", "3: unexpected text after the value"},
      {"1 x", "2: unexpected text after the value"},
      {std::string("\"a\0b\"", 5), "2: control character in a string"},
  };
  for (const Refused& c : cases) {
    JsonValue value;
    // Starts from a type other than null, so the isNull() check below proves that readJson reset
    // the value.
    value.type = JsonValue::Type::Bool;
    std::string error;
    EXPECT_FALSE(kpath::readJson(c.text, value, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(value.isNull()) << "a refused text leaves no partial value: " << c.text;
  }
}

TEST(JsonRead, NestingStopsAtTheLimit) {
  std::string error;
  JsonValue value;
  std::string deepest =
      std::string(kpath::kJsonMaxDepth, '[') + std::string(kpath::kJsonMaxDepth, ']');
  EXPECT_TRUE(kpath::readJson(deepest, value, error)) << error;
  // One array more than the limit: the bracket that goes too far is the last opening one, at
  // offset kJsonMaxDepth.
  std::string tooDeep = "[" + deepest + "]";
  EXPECT_FALSE(kpath::readJson(tooDeep, value, error));
  EXPECT_EQ(error, std::to_string(kpath::kJsonMaxDepth) + ": nested too deeply");
  // Far deeper input is refused without recursing through it.
  std::string hostile(1000000, '[');
  EXPECT_FALSE(kpath::readJson(hostile, value, error));
  std::string objects;
  // The loop runs once more than the limit. The objects are never closed, so the text is invalid
  // anyway; the check on the message tells the depth limit from an unexpected end.
  for (int i = 0; i <= kpath::kJsonMaxDepth; ++i) objects += "{\"a\":";
  EXPECT_FALSE(kpath::readJson(objects, value, error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

}  // namespace
