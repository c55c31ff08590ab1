/*
 * Cuts a received byte stream into frames inside one growing buffer, with start_ and end_ marking
 * the unconsumed bytes. ReadSpace and Feed reserve room at end_, moving pending bytes to the front
 * when the consumed part gets large. Next checks the 12-byte header before it waits for the
 * payload, then copies the payload out and advances start_. Fail empties the buffer and keeps the
 * first error text, and every later call refuses.
 */
#include "link/LinkFrameDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Big-endian, the byte order the encoder in LinkMessages writes.
uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
}  // namespace

LinkFrameDecoder::Step LinkFrameDecoder::Fail(std::string reason) {
  if (error_.empty()) error_ = std::move(reason);
  buffer_.clear();
  start_ = end_ = 0;
  return Step::Error;
}

uint8_t* LinkFrameDecoder::Reserve(size_t size) {
  if (Failed()) return nullptr;
  if (size > kMaxChunk) {
    Fail("read chunk larger than the decoder accepts");
    return nullptr;
  }
  const size_t pending = end_ - start_;
  // A reader that calls Next between reads never gets here, because Next only says NeedMore while
  // fewer than header-plus-length bytes are pending.
  if (pending > kLinkHeaderSize + kLinkMaxPayload) {
    // Next() was not called between feeds; refuse rather than grow.
    Fail("frames fed faster than taken");
    return nullptr;
  }
  // Compaction example: with start_ 60000 and end_ 65000, start_ is at least half of end_, so only
  // the 5000 pending bytes move to the front.
  if (start_ > 0 && (start_ >= end_ / 2 || end_ + size > buffer_.size())) {
    std::memmove(buffer_.data(), buffer_.data() + start_, pending);
    start_ = 0;
    end_ = pending;
  }
  if (end_ + size > buffer_.size()) buffer_.resize(end_ + size);
  return buffer_.data() + end_;
}

bool LinkFrameDecoder::Feed(const uint8_t* data, size_t size) {
  uint8_t* at = Reserve(size);
  if (!at) return false;
  std::memcpy(at, data, size);
  end_ += size;
  return true;
}

uint8_t* LinkFrameDecoder::ReadSpace() { return Reserve(kMaxChunk); }

void LinkFrameDecoder::Commit(size_t size) {
  // The clamp keeps end_ inside the buffer even if a caller reports more than was reserved.
  if (!Failed()) end_ += std::min(size, buffer_.size() - end_);
}

LinkFrameDecoder::Step LinkFrameDecoder::Next(LinkMessage* out) {
  if (Failed()) return Step::Error;
  size_t pending = end_ - start_;
  if (pending < kLinkHeaderSize) return Step::NeedMore;
  const uint8_t* h = buffer_.data() + start_;

  char why[160];
  if (ReadU32(h) != kLinkMagic) return Fail("bad magic");
  if (h[4] != kLinkVersion) {
    std::snprintf(why, sizeof why, "unsupported version %u", unsigned(h[4]));
    return Fail(why);
  }
  if (h[5] != 0) return Fail("reserved header byte not zero");
  uint16_t type = ReadU16(h + 6);
  uint32_t length = ReadU32(h + 8);
  LinkTypeLimits limits{};
  if (!LinkLimitsOf(type, &limits)) {
    std::snprintf(why, sizeof why, "unknown message type 0x%04x", unsigned(type));
    return Fail(why);
  }
  // The length is checked against the type's bounds before the payload arrives, so an oversized
  // frame is refused after 12 bytes.
  if (length < limits.minPayload || length > limits.maxPayload) {
    std::snprintf(why, sizeof why, "%s payload of %u bytes outside %zu..%zu", limits.name,
                  unsigned(length), limits.minPayload, limits.maxPayload);
    return Fail(why);
  }
  if (pending < kLinkHeaderSize + length) return Step::NeedMore;

  out->type = type;
  // The one copy of the payload on its way from the socket to its consumer.
  out->payload.clear();
  out->payload.reserve(length + kPayloadSpare);
  out->payload.insert(out->payload.end(), h + kLinkHeaderSize, h + kLinkHeaderSize + length);
  out->copies = 1;
  start_ += kLinkHeaderSize + length;
  // When everything is consumed, both offsets rewind, so the next read needs no memmove.
  if (start_ == end_) start_ = end_ = 0;
  return Step::Frame;
}
