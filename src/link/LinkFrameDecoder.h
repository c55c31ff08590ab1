#pragma once
// Splits a received byte stream into link frames.  The header is checked
// (magic, version, reserved byte, known type, length within the type's
// bounds) as soon as its 12 bytes are in, before the payload is buffered, so
// the buffer never holds more than one maximum frame plus one read chunk.
// After the first error the decoder stays failed: the link must be closed.
// A reader receives straight into the decoder's buffer (ReadSpace, Commit),
// and each payload is copied once, out of that buffer into the message that
// then travels on by move; the message keeps kPayloadSpare bytes of capacity
// after the payload so that a consumer can pad it in place.
// Threads: none of its own; not thread-safe, one reader thread owns it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/LinkMessages.h"

class LinkFrameDecoder {
 public:
  enum class Step { NeedMore, Frame, Error };

  // Largest chunk Feed accepts at once; readers use it as their read size.
  static constexpr size_t kMaxChunk = 64 * 1024;

  // Appends received bytes.  Returns false (and fails the decoder) when more
  // than kMaxChunk bytes are fed without the frames before them being taken.
  bool Feed(const uint8_t* data, size_t size);

  // Room for the next read of at most kMaxChunk bytes, straight into the
  // buffer (null once failed, same refusal as Feed); Commit says how many
  // bytes the read put there.
  uint8_t* ReadSpace();
  void Commit(size_t size);

  // Spare capacity after each payload handed out by Next.
  static constexpr size_t kPayloadSpare = 64;

  // Takes the next whole frame into *out (reusing its payload capacity).
  Step Next(LinkMessage* out);

  const std::string& Error() const { return error_; }
  bool Failed() const { return !error_.empty(); }

 private:
  Step Fail(std::string reason);
  uint8_t* Reserve(size_t size);  // room for size bytes at end_, or null (failed)

  // Grows only (never shrinks), so a read never pays for zeroing fresh room.
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;  // first unconsumed byte in buffer_
  size_t end_ = 0;    // one past the last received byte in buffer_
  std::string error_;
};
