/*
 * Cuts a byte stream into message bodies with a small state machine. feed appends bytes, and the
 * caller then calls next until it returns false, since one read may hold several frames. Headers
 * leads to Body, or to Skip for an oversized body, and both return to Headers; an unusable header
 * block is reported once and leads to Resync, which looks for the next header. start_ marks how
 * far buffer_ has been taken, and consume is what moves it forward.
 */
#include "content_length.h"

#include <string.h>

#include <algorithm>

namespace kpath {

namespace {

constexpr char kLengthHeader[] = "Content-Length:";
constexpr size_t kLengthHeaderSize = sizeof kLengthHeader - 1;
// More digits than this cannot be a length below the bound.
constexpr size_t kMaxLengthDigits = 12;

bool isTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool sameLetters(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string trimmed(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// The end of the header block from at: the offset just past its empty
// line, and the offsets of each line's end; npos when not yet complete.
size_t headerEnd(const std::string& s, size_t at) {
  // For "A: 1\r\n\r\n" the first line ends at offset 5, the next holds just '\r' and ends at 7, so
  // the result is 8. A bare '\n' also counts as an empty line.
  size_t pos = at;
  while (true) {
    size_t nl = s.find('\n', pos);
    if (nl == std::string::npos) return std::string::npos;
    size_t lineLength = nl - pos;
    if (lineLength == 0 || (lineLength == 1 && s[pos] == '\r')) return nl + 1;
    pos = nl + 1;
  }
}

}  // namespace

void ContentLengthReader::feed(const char* data, size_t size) {
  // Taken bytes are erased only once they make up half of the buffer, so many small frames do not
  // each move the remainder.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
}

void ContentLengthReader::consume(size_t n) {
  start_ += n;
  if (start_ >= buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
}

// In Body or Skip the header is already taken, so a frame is unfinished even with no bytes held.
// Otherwise blanks and line ends left between messages do not count.
bool ContentLengthReader::midFrame() const {
  if (state_ == State::Body || state_ == State::Skip) return true;
  return buffer_.find_first_not_of(" \t\r\n", start_) != std::string::npos;
}

void ContentLengthReader::resync() {
  size_t found = buffer_.find(kLengthHeader, start_);
  if (found != std::string::npos) {
    consume(found - start_);
    state_ = State::Headers;
    return;
  }
  // Keep what could be the beginning of a header cut by the read.
  size_t held = buffer_.size() - start_;
  // With 100 bytes held and no match, 85 are dropped and 15 kept, enough for any incomplete
  // "Content-Length:" at the end.
  if (held > kLengthHeaderSize) consume(held - kLengthHeaderSize);
}

// Where reading goes on after a header block that cannot be used: at a
// Content-Length header inside one of its lines (the rest of a body cut
// short runs into the next message's header), else after the block.
size_t ContentLengthReader::resumePoint(size_t end) const {
  for (size_t pos = buffer_.find(kLengthHeader, start_); pos != std::string::npos && pos < end;
       pos = buffer_.find(kLengthHeader, pos + 1)) {
    // A match at the start of a line belongs to the refused block itself and is passed over.
    if (pos != start_ && buffer_[pos - 1] != '\n') return pos;
  }
  return end;
}

// True means frame holds an error. False means either that more bytes are needed or that a length
// was read; next tells these apart by whether state_ has left Headers.
bool ContentLengthReader::readHeaders(Frame& frame) {
  // Line ends between two messages are not a header block.
  size_t first = buffer_.find_first_not_of("\r\n", start_);
  consume((first == std::string::npos ? buffer_.size() : first) - start_);
  if (start_ >= buffer_.size()) return false;
  size_t end = headerEnd(buffer_, start_);
  if (end == std::string::npos) {
    if (buffer_.size() - start_ <= kMaxHeaderBytes) return false;
    frame.ok = false;
    frame.error = "a header block longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
    // Steps past the first byte, so that resync cannot find the same header at start_ again.
    consume(1);
    state_ = State::Resync;
    return true;
  }
  if (end - start_ > kMaxHeaderBytes) {
    frame.ok = false;
    frame.error = "a header block longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
    consume(1);
    state_ = State::Resync;
    return true;
  }
  bool haveLength = false;
  size_t length = 0;
  std::string problem;
  size_t pos = start_;
  while (pos < end && problem.empty()) {
    size_t nl = buffer_.find('\n', pos);
    std::string line = buffer_.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    size_t colon = line.find(':');
    bool token = colon != std::string::npos && colon > 0 &&
                 std::all_of(line.begin(), line.begin() + static_cast<long>(colon), isTokenChar);
    if (!token) {
      problem = "a malformed header line";
      break;
    }
    std::string name = line.substr(0, colon);
    std::string value = trimmed(line.substr(colon + 1));
    if (sameLetters(name, "Content-Length")) {
      bool digits =
          !value.empty() && value.size() <= kMaxLengthDigits &&
          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!digits) {
        problem = "Content-Length '" + value.substr(0, kMaxLengthDigits) + "' is not a length";
      } else {
        // At most 12 digits reach this line, so stoull cannot overflow or throw. A repeated header
        // with the same length is accepted.
        size_t given = static_cast<size_t>(std::stoull(value));
        if (haveLength && given != length) problem = "two different Content-Length headers";
        length = given;
        haveLength = true;
      }
    }
    pos = nl + 1;
  }
  if (problem.empty() && !haveLength) problem = "a header block without Content-Length";
  frame.ok = false;
  if (!problem.empty()) {
    frame.error = problem;
    consume(resumePoint(end) - start_);
    state_ = State::Resync;
    return true;
  }
  consume(end - start_);
  if (length > kMaxMessageBytes) {
    // The error for an oversized body waits until its last byte has been dropped, so the next
    // frame starts at the right place.
    skipLeft_ = length;
    state_ = State::Skip;
  } else {
    bodyLength_ = length;
    state_ = State::Body;
  }
  return false;
}

bool ContentLengthReader::next(Frame& frame) {
  while (true) {
    switch (state_) {
      case State::Headers:
        if (readHeaders(frame)) return true;
        if (state_ == State::Headers) return false;
        break;
      case State::Body:
        // The body is held until complete. A length of 0 passes at once and gives an empty body.
        if (buffer_.size() - start_ < bodyLength_) return false;
        frame.ok = true;
        frame.error.clear();
        frame.body = buffer_.substr(start_, bodyLength_);
        consume(bodyLength_);
        state_ = State::Headers;
        return true;
      case State::Skip: {
        // Drops what is there without storing it: of 17000000 bytes with 65536 held, 16934464
        // remain to be skipped by later calls.
        size_t take = std::min(skipLeft_, buffer_.size() - start_);
        consume(take);
        skipLeft_ -= take;
        if (skipLeft_ > 0) return false;
        state_ = State::Headers;
        frame.ok = false;
        frame.error = "a message longer than " + std::to_string(kMaxMessageBytes) + " bytes";
        return true;
      }
      case State::Resync:
        resync();
        if (state_ == State::Resync) return false;
        // A header was found, so the loop goes on to read it without waiting for another feed.
        break;
    }
  }
}

std::string frameWithContentLength(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace kpath
