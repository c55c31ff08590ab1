#pragma once
// What travels from the link to the sinks (decoder, recorder, GOP cache):
// one H.264 access unit or one block of audio samples, shared, never copied.
#include <cstdint>
#include <memory>
#include <vector>

namespace videolib {

struct MediaUnit {
  enum Kind { Video, Audio } kind = Video;
  bool keyFrame = false;
  int64_t captureTimeUs = 0;        // camera clock
  int64_t receiptTimeUs = 0;        // our monotonic clock
  std::vector<uint8_t> bytes;       // video: Annex B access unit
  std::vector<int16_t> samples;     // audio: 8 kHz mono PCM
};

using MediaUnitPtr = std::shared_ptr<const MediaUnit>;

}  // namespace videolib
