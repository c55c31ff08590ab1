#include "videolib/AnnexB.h"

#include <algorithm>
#include <utility>

namespace videolib {

namespace {
// Position of the next 00 00 01 at or after pos, or size.
size_t NextStartCode(const uint8_t* d, size_t size, size_t pos) {
  for (size_t i = pos; i + 2 < size; ++i)
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  return size;
}
}  // namespace

void ForEachNal(const uint8_t* data, size_t size,
                const std::function<void(int, const uint8_t*, size_t)>& visit) {
  ForEachNalOf(VideoCodec::H264, data, size, visit);
}

void ForEachNalOf(VideoCodec codec, const uint8_t* data, size_t size,
                  const std::function<void(int, const uint8_t*, size_t)>& visit) {
  size_t sc = NextStartCode(data, size, 0);
  while (sc < size) {
    const size_t begin = sc + 3;
    size_t next = NextStartCode(data, size, begin);
    size_t end = next;
    // A four-byte start code leaves a zero that belongs to the next code.
    while (end > begin && next < size && data[end - 1] == 0) --end;
    if (begin < end)
      visit(codec == VideoCodec::H265 ? (data[begin] >> 1) & 0x3f : data[begin] & 0x1f,
            data + begin, end - begin);
    sc = next;
  }
}

bool HasIdr(const uint8_t* data, size_t size) {
  bool idr = false;
  ForEachNal(data, size, [&](int type, const uint8_t*, size_t) { idr |= type == 5; });
  return idr;
}

std::vector<uint8_t> ParameterSets(const uint8_t* data, size_t size) {
  return ParameterSets(VideoCodec::H264, data, size);
}

bool HasKeyPicture(VideoCodec codec, const uint8_t* data, size_t size) {
  if (codec == VideoCodec::H264) return HasIdr(data, size);
  bool key = false;
  ForEachNalOf(codec, data, size, [&](int type, const uint8_t*, size_t) {
    key |= type >= kH265FirstIrap && type <= kH265LastIrap;
  });
  return key;
}

std::vector<uint8_t> ParameterSets(VideoCodec codec, const uint8_t* data, size_t size) {
  const bool h265 = codec == VideoCodec::H265;
  const int first = h265 ? kH265Vps : 7, last = h265 ? kH265Pps : 8, spsType = h265 ? kH265Sps : 7;
  std::vector<uint8_t> out;
  std::vector<std::pair<size_t, size_t>> kept;  // offset and size of each set in out
  bool sps = false;
  ForEachNalOf(codec, data, size, [&](int type, const uint8_t* nal, size_t n) {
    if (type < first || type > last) return;
    sps |= type == spsType;
    // A set repeated in one unit (the encoder's and a packetizer's copy) is kept once.
    for (const auto& [at, size] : kept)
      if (size == n && std::equal(nal, nal + n, out.begin() + long(at))) return;
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    out.insert(out.end(), kStart, kStart + 4);
    kept.emplace_back(out.size(), n);
    out.insert(out.end(), nal, nal + n);
  });
  if (!sps) out.clear();
  return out;
}

}  // namespace videolib
