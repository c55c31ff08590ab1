#pragma once
// How many pictures an H.264 stream may hold back before showing them (its
// reorder depth), read from the sequence parameter set.  A recording needs it
// to give each sample a decode time: the camera sends access units in decode
// order stamped with their capture (presentation) time, and with B-frames
// those stamps are out of order.
//
// The depth is max_num_reorder_frames when the SPS carries it (x264 and most
// encoders do); 0 for Baseline and for picture-order type 2 (output order is
// decode order by construction); otherwise the largest picture buffer the
// level allows for this picture size, which is never too small.
//
// Threads: pure functions.
#include <cstddef>
#include <cstdint>

#include "videolib/MediaUnit.h"

namespace videolib {

// Largest depth any stream can declare.
inline constexpr int kMaxReorderDepth = 16;

// `sps` is one SPS NAL unit without start code (header byte included).
// False when it cannot be read; *depth is then left alone.
bool ReadReorderDepth(const uint8_t* sps, size_t size, int* depth);

// The depth of the first SPS in an Annex B byte stream; kMaxReorderDepth when
// there is none or it cannot be read (a safe, if wasteful, answer).
int ReorderDepthOf(const uint8_t* annexB, size_t size);

// H.265: sps_max_num_reorder_pics of the highest sub-layer.
bool ReadH265ReorderDepth(const uint8_t* sps, size_t size, int* depth);
// Either codec's depth, as ReorderDepthOf.
int ReorderDepthOf(VideoCodec codec, const uint8_t* annexB, size_t size);

}  // namespace videolib
