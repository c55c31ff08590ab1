#pragma once
// Small readers of H.264 Annex B byte streams: NAL unit walking, key-frame
// test and the parameter sets a recording file needs as its extradata.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace videolib {

// Calls visit(nalType, nalStart, nalSize) for each NAL unit (without start code).
void ForEachNal(const uint8_t* data, size_t size,
                const std::function<void(int, const uint8_t*, size_t)>& visit);
// An IDR slice is present.
bool HasIdr(const uint8_t* data, size_t size);
// SPS and PPS units of the access unit with their start codes; empty when there is no SPS.
std::vector<uint8_t> ParameterSets(const uint8_t* data, size_t size);

}  // namespace videolib
