// Message framing of the Language Server Protocol: a header block of
// "Name: value" lines ending in an empty line, whose Content-Length gives
// the number of bytes of the JSON body that follows. Bytes are fed in as
// they arrive and whole bodies come out; a frame that cannot be read is
// one error and reading goes on at the next Content-Length header, with
// at most a bounded amount held whatever the input.
#ifndef KPATH_PROTOCOL_CONTENT_LENGTH_H
#define KPATH_PROTOCOL_CONTENT_LENGTH_H

#include <stddef.h>

#include <string>

namespace kpath {

// A header block longer than this is refused.
constexpr size_t kMaxHeaderBytes = 4096;
// A body longer than this is skipped unread and refused (whole documents
// travel in bodies, so the bound is generous).
constexpr size_t kMaxMessageBytes = 16 << 20;

struct Frame {
  bool ok = false;
  std::string body;   // when ok
  std::string error;  // otherwise: why the frame was refused
};

class ContentLengthReader {
 public:
  // Takes the next bytes of the stream.
  void feed(const char* data, size_t size);
  // The next whole frame, or false when more bytes are needed.
  bool next(Frame& frame);
  // Bytes held (for the caller's bound on reading ahead).
  size_t held() const { return buffer_.size(); }
  // True when bytes of an unfinished frame are held (a stream that ends
  // here was cut off).
  bool midFrame() const;

 private:
  enum class State { Headers, Body, Skip, Resync };

  bool readHeaders(Frame& frame);
  size_t resumePoint(size_t end) const;
  void resync();
  void consume(size_t n);

  State state_ = State::Headers;
  std::string buffer_;
  size_t start_ = 0;  // bytes of buffer_ already taken
  size_t bodyLength_ = 0;
  size_t skipLeft_ = 0;
};

// The body with its header block, ready to write.
std::string frameWithContentLength(const std::string& body);

}  // namespace kpath

#endif
