// Content-Length framing, file: URIs and the names under a cursor, called
// directly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../../tools/kpath/lsp/documents.h"
#include "../../tools/kpath/lsp/uri.h"
#include "../../tools/kpath/protocol/content_length.h"

namespace {

using kpath::ContentLengthReader;
using kpath::Frame;

// Bodies and errors become plain strings with different prefixes, so a whole run of frames can be
// compared as one list.
std::string describe(const Frame& f) { return f.ok ? "body:" + f.body : "error:" + f.error; }

// Feeds the stream in pieces that end at the given positions, which must ascend, and takes out all
// ready frames after each piece. The stream's end is added as the last cut, so without cuts
// everything goes in at once. A frame left incomplete at the end adds nothing to the result.
std::vector<std::string> framesOf(const std::string& stream, std::vector<size_t> cuts = {}) {
  ContentLengthReader reader;
  std::vector<std::string> out;
  size_t at = 0;
  cuts.push_back(stream.size());
  for (size_t cut : cuts) {
    if (cut < at) continue;
    reader.feed(stream.data() + at, cut - at);
    at = cut;
    Frame f;
    while (reader.next(f)) out.push_back(describe(f));
  }
  return out;
}

std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Most refused forms are followed by a good frame, to show that the reader gives one error and
// then finds its place again, even when leftover bytes such as {} or garbage stand directly before
// the next header.
TEST(LspFraming, HeaderFormsThatAreReadAndThoseRefused) {
  struct Case {
    std::string stream;
    std::vector<std::string> frames;
  };
  // In the last case the length 2 covers just the first two bytes of the body. The remaining bytes
  // run into the next header line and make it malformed, yet the frame with body 2 is still found
  // after a single error.
  const std::vector<Case> cases = {
      {framed("{}"), {"body:{}"}},
      {framed(""), {"body:"}},
      {"content-length:2\r\n\r\n{}", {"body:{}"}},
      {"Content-Length: 2\n\n{}", {"body:{}"}},
      {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length:  2 \r\n\r\n{}",
       {"body:{}"}},
      {"Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", {"body:{}"}},
      {"\r\n\r\n" + framed("[]"), {"body:[]"}},
      {"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" + framed("1"),
       {"error:two different Content-Length headers", "body:1"}},
      {"Content-Length: -2\r\n\r\n{}" + framed("1"),
       {"error:Content-Length '-2' is not a length", "body:1"}},
      {"Content-Length: 99999999999999999\r\n\r\n" + framed("1"),
       {"error:Content-Length '999999999999' is not a length", "body:1"}},
      {"Content-Type: x\r\n\r\n{}" + framed("1"),
       {"error:a header block without Content-Length", "body:1"}},
      {"garbage" + framed("1"), {"error:a header block without Content-Length", "body:1"}},
      {"\"garbage\"" + framed("1"), {"error:a malformed header line", "body:1"}},
      {": no name\r\n\r\n" + framed("1"), {"error:a malformed header line", "body:1"}},
      {"Content-Length: 2\r\n\r\n{\"x\": 1}" + framed("2"),
       {"body:{\"", "error:a malformed header line", "body:2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(framesOf(c.stream), c.frames) << c.stream;
}

// Streams of every kind of frame, good and bad, give the same frames
// however the bytes are cut into reads.
TEST(LspFraming, AnyCuttingOfTheStreamGivesTheSameFrames) {
  // The seed is fixed and the numbers are reduced with a plain remainder, so each run tests the
  // same streams and a failure can be repeated.
  std::mt19937 random(20270104);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    std::string stream;
    int parts = 1 + static_cast<int>(pick(12));
    for (int i = 0; i < parts; ++i) {
      std::string body(pick(300), 'a');
      // The characters run from the space to 'y', which includes colons, quotes and letters, so
      // random text can look like part of a header.
      for (char& ch : body) ch = static_cast<char>(' ' + pick(90));
      // Of six equally likely picks, one gives a bad length, one a block without a length and one
      // up to 10 loose bytes. The other three give a good frame, so about half of the parts are
      // well formed.
      switch (pick(6)) {
        case 0:
          stream += "Content-Length: x\r\n\r\n";
          break;
        case 1:
          stream += "Content-Type: t\r\n\r\n";
          break;
        case 2:
          stream += body.substr(0, 10);
          break;
        default:
          stream += framed(body);
      }
    }
    std::vector<std::string> whole = framesOf(stream);
    std::vector<size_t> cuts;
    // The first cut is at 0, an empty feed, and the steps after it are 1 to 40 bytes long.
    for (size_t at = 0; at < stream.size(); at += 1 + pick(40)) cuts.push_back(at);
    EXPECT_EQ(framesOf(stream, cuts), whole) << stream;
    // With a cut at each position the reader gets one byte at a time, so each line end, header
    // name and body is split wherever it can be.
    std::vector<size_t> bytes;
    for (size_t at = 0; at < stream.size(); ++at) bytes.push_back(at);
    EXPECT_EQ(framesOf(stream, bytes), whole) << stream;
  }
}

TEST(LspFraming, WhatIsHeldStaysBoundedWhateverTheInput) {
  ContentLengthReader reader;
  const std::string junk(65536, 'x');
  Frame f;
  std::vector<std::string> errors;
  // The junk holds no line end in 200 feeds of 65536 bytes, about 13 million in all. The reader
  // may keep a header's worth plus the latest feed, so it has to drop old bytes as it goes.
  for (int i = 0; i < 200; ++i) {
    reader.feed(junk.data(), junk.size());
    while (reader.next(f)) errors.push_back(describe(f));
    EXPECT_LE(reader.held(), kpath::kMaxHeaderBytes + junk.size());
  }
  // The whole run of junk counts as one error, not one for each feed.
  EXPECT_EQ(errors.size(), 1u);
  // A body over the limit is skipped as it comes, never held.
  std::string header =
      "Content-Length: " + std::to_string(kpath::kMaxMessageBytes + 1) + "\r\n\r\n";
  // The header follows the x's with no line break between them, and still has to be recognised.
  reader.feed(header.data(), header.size());
  // The body is one byte over the limit. With the limit of 16777216 this takes 256 full feeds and
  // a last one of a single byte.
  size_t left = kpath::kMaxMessageBytes + 1;
  while (left > 0) {
    size_t n = std::min(left, junk.size());
    reader.feed(junk.data(), n);
    left -= n;
    while (reader.next(f)) errors.push_back(describe(f));
    EXPECT_LE(reader.held(), junk.size() + header.size());
  }
  // The skip must end exactly at the announced length. One byte too few would leave an x before
  // this header, and one too many would eat its first letter.
  std::string next = framed("{}");
  reader.feed(next.data(), next.size());
  while (reader.next(f)) errors.push_back(describe(f));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[1], "error:a message longer than 16777216 bytes");
  EXPECT_EQ(errors[2], "body:{}");
  EXPECT_FALSE(reader.midFrame());
}

TEST(LspUri, FileNamesRoundTripAndOtherUrisAreRefused) {
  // The names hold what a URI would otherwise misread: a percent sign, a question mark and a hash.
  // They also hold a lone byte that is not valid UTF-8, which must come back unchanged.
  const std::vector<std::string> files = {"/srv/demo-tree/lib/+geo/distance.k",
                                          "/a b/c%d.k",
                                          "/caf\xC3\xA9/x.k",
                                          "/bad\xE9/x.k",
                                          "/q?#/x.k",
                                          "/"};
  for (const std::string& f : files) {
    std::string back;
    std::string why;
    ASSERT_TRUE(kpath::fileFromUri(kpath::uriFromFile(f), back, why)) << f << ": " << why;
    EXPECT_EQ(back, f);
  }
  // The round trip alone would not notice a wrong but reversible escape, so one exact form is
  // checked: the space becomes %20 and the @ stays.
  EXPECT_EQ(kpath::uriFromFile("/srv/lib/@Shape/a b.k"), "file:///srv/lib/@Shape/a%20b.k");
  struct Refused {
    std::string uri;
    std::string why;
  };
  const std::vector<Refused> refused = {{"untitled:1", "not a file: URI"},
                                        {"http://x/a.k", "not a file: URI"},
                                        {"file://host/a.k", "a file on another host"},
                                        {"file://a.k", "a file on another host"},
                                        {"file:///a%00b.k", "a file name holding a NUL byte"}};
  for (const Refused& r : refused) {
    std::string file;
    std::string why;
    EXPECT_FALSE(kpath::fileFromUri(r.uri, file, why)) << r.uri;
    EXPECT_EQ(why, r.why) << r.uri;
  }
  std::string file;
  std::string why;
  // The host localhost means this machine and is accepted; the query and the fragment are dropped
  // from the file name.
  ASSERT_TRUE(kpath::fileFromUri("file://localhost/a/b.k?x#y", file, why));
  EXPECT_EQ(file, "/a/b.k");
}

TEST(LspDocuments, TheNameUnderAndBeforeACursorInUtf16Columns) {
  struct Case {
    std::string text;
    long line;
    long character;
    std::string around;  // the name around the cursor
    long begin;
    std::string before;  // the part before it
  };
  // Columns count UTF-16 units, not bytes. In the row with the accented letter and the emoji,
  // these take 1 and 2 units and " = " takes 3, so mean begins at 6 and a cursor at 7 has "m"
  // before it. A cursor just after a name still belongs to it, as at column 8 of the first line,
  // and column 99 is taken as the end of the line.
  const std::vector<Case> cases = {
      {"x = area(1);", 0, 5, "area", 4, "a"},
      {"x = area(1);", 0, 8, "area", 4, "area"},
      {"x = area(1);", 0, 3, "", 3, ""},
      {"x = area(1);", 0, 9, "1", 9, ""},
      {"a\r\nd = geo.distance(p);", 1, 6, "geo.distance", 4, "ge"},
      {"d = geo.distance(p);", 0, 8, "geo.distance", 4, "geo."},
      {"v = .geo.;", 0, 6, "geo", 5, "g"},
      {"\xC3\xA9\xF0\x9F\x98\x80 = mean(v);", 0, 7, "mean", 6, "m"},
      {"s = Shape_2(1);", 0, 11, "Shape_2", 4, "Shape_2"},
      {"one line", 3, 0, "", 0, ""},
      {"short", 0, 99, "short", 0, "short"},
  };
  for (const Case& c : cases) {
    kpath::TextPosition at{c.line, c.character};
    kpath::NameAt around = kpath::nameAround(c.text, at);
    EXPECT_EQ(around.text, c.around) << c.text << " @" << c.character;
    // Where no name is found, the begin value in the table is not checked.
    if (!c.around.empty()) {
      EXPECT_EQ(around.begin, c.begin) << c.text;
    }
    EXPECT_EQ(kpath::nameBefore(c.text, at).text, c.before) << c.text << " @" << c.character;
  }
}

}  // namespace

namespace {

TEST(LspDocuments, OpenDocumentsStayWithinTheirBoundsTheLeastRecentForgottenFirst) {
  kpath::Documents documents;
  // The loop runs one past the limit, so exactly one document has to go: d0, the oldest.
  for (size_t i = 0; i <= kpath::kMaxOpenDocuments; ++i) {
    documents.open("file:///d" + std::to_string(i) + ".k", "x");
  }
  EXPECT_EQ(documents.uris().size(), kpath::kMaxOpenDocuments);
  EXPECT_FALSE(documents.isOpen("file:///d0.k"));
  EXPECT_TRUE(documents.isOpen("file:///d1.k"));
  // Bytes: two big documents do not fit beside each other; a document
  // changed since the first big one was opened stays.
  const std::string big(kpath::kMaxOpenDocumentBytes / 2 + 1, 'x');
  // Each big text is just over half the byte limit, so one fits and two do not. Changing d5 after
  // big1 was opened makes it the more recent, so big1 goes before it when big2 arrives.
  documents.open("file:///big1.k", big);
  documents.change("file:///d5.k", "y");
  documents.open("file:///big2.k", big);
  EXPECT_FALSE(documents.isOpen("file:///big1.k"));
  EXPECT_TRUE(documents.isOpen("file:///big2.k"));
  EXPECT_TRUE(documents.isOpen("file:///d5.k"));
  EXPECT_EQ(documents.text("file:///d5.k", "/nonexistent"), "y");
  // This text alone is over the byte limit. The document just changed is kept all the same, and
  // all the others are forgotten, d5 included.
  documents.change("file:///big2.k", big + big);
  EXPECT_EQ(documents.uris(), std::vector<std::string>{"file:///big2.k"});
}

}  // namespace
