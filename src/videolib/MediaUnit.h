#pragma once
// What travels from the link to the sinks (decoder, recorder, GOP cache):
// one H.264 or H.265 access unit or one block of audio samples, shared, never copied.
// Threads: immutable once made; any thread may read it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace videolib {

// The two video codecs a camera may send: the link's cameras send H.264,
// local (RTSP) cameras either.
enum class VideoCodec { H264, H265 };

struct MediaUnit {
  enum Kind { Video, Audio } kind = Video;
  bool keyFrame = false;
  VideoCodec codec = VideoCodec::H264;
  int64_t captureTimeUs = 0;        // camera clock
  int64_t receiptTimeUs = 0;        // our monotonic clock
  // Video: the Annex B access unit is bytes[offset, bytes.size() - padding).
  // A unit from the link keeps the payload it arrived in (the frame prefix
  // before the access unit, zeroed padding after it for the decoder's wide
  // reads), so that nothing on the way copies it.
  std::vector<uint8_t> bytes;
  size_t offset = 0;
  size_t padding = 0;
  int copies = 0;                   // times the bitstream was copied before it got here
  std::vector<int16_t> samples;     // audio: 8 kHz mono PCM

  const uint8_t* Data() const { return bytes.data() + offset; }
  size_t Size() const { return bytes.size() - offset - padding; }
  // What the bounded queues (GOP cache, recorder) count against their limits.
  size_t Footprint() const { return Size() + samples.size() * 2; }
};

using MediaUnitPtr = std::shared_ptr<const MediaUnit>;

}  // namespace videolib
