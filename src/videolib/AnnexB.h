#pragma once
// Small readers of H.264 and H.265 Annex B byte streams: NAL unit walking, key-frame
// test and the parameter sets a recording file needs as its extradata.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "videolib/MediaUnit.h"

namespace videolib {

// Calls visit(nalType, nalStart, nalSize) for each NAL unit (without start code).
void ForEachNal(const uint8_t* data, size_t size,
                const std::function<void(int, const uint8_t*, size_t)>& visit);
// The same for either codec; nalType is H.265's six-bit type for H.265.
void ForEachNalOf(VideoCodec codec, const uint8_t* data, size_t size,
                  const std::function<void(int, const uint8_t*, size_t)>& visit);
inline constexpr int kH265FirstIrap = 16, kH265LastIrap = 23;
inline constexpr int kH265Vps = 32, kH265Sps = 33, kH265Pps = 34;
// An IDR slice is present.
bool HasIdr(const uint8_t* data, size_t size);
// SPS and PPS units of the access unit with their start codes; empty when there is no SPS.
std::vector<uint8_t> ParameterSets(const uint8_t* data, size_t size);

// The same for either codec: H.265's key pictures are its random access
// points (IRAP), its parameter sets VPS, SPS and PPS.
bool HasKeyPicture(VideoCodec codec, const uint8_t* data, size_t size);
std::vector<uint8_t> ParameterSets(VideoCodec codec, const uint8_t* data, size_t size);

}  // namespace videolib
