/*
 * Pulls a reorder depth out of an H.264 or H.265 sequence parameter set by reading its fields in
 * order with a bit reader over the unescaped payload, skipping each field before the one needed. A
 * read past the end only sets the reader's bad flag, so parsing runs on and the flag is checked
 * before a result is given. The ReorderDepthOf wrappers take the first SPS in an Annex B stream
 * and fall back to kMaxReorderDepth when none is found or it cannot be read.
 */
#include "videolib/SpsReorder.h"

#include <algorithm>
#include <vector>

#include "videolib/AnnexB.h"

namespace videolib {

namespace {

// Reads bits MSB first from an RBSP (emulation prevention bytes removed);
// reading past the end sets `bad` and yields zeros.
class BitReader {
 public:
  explicit BitReader(std::vector<uint8_t> rbsp) : data_(std::move(rbsp)) {}
  bool bad = false;

  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | Bit();
    return v;
  }
  uint32_t Bit() {
    if (pos_ >= data_.size() * 8) {
      bad = true;
      return 0;
    }
    // Position 10 reads byte 1 shifted right by 5, its third bit from the top.
    const uint32_t bit = (data_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return bit;
  }
  // Exp-Golomb; more than 31 leading zeros is not a value any field may have.
  uint32_t Ue() {
    int zeros = 0;
    while (!bad && Bit() == 0)
      if (++zeros > 31) bad = true;
    if (bad) return 0;
    // Bits 00101 give zeros = 2 and suffix 01, so (1 << 2) - 1 + 1 = 4; with 31 zeros the result
    // stays below 2^32.
    return uint32_t((uint64_t(1) << zeros) - 1 + Bits(zeros));
  }
  int32_t Se() {
    const uint32_t k = Ue();
    // Odd codes map to positive values and even ones to negative: 3 gives 2, 4 gives -2.
    return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
  }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// Drops a 03 byte after two zeros and restarts the zero count, so 00 00 03 01 becomes 00 00 01.
std::vector<uint8_t> Unescape(const uint8_t* nal, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size);
  int zeros = 0;
  for (size_t i = 0; i < size; ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    out.push_back(nal[i]);
  }
  return out;
}

void SkipScalingList(BitReader& r, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size && !r.bad; ++j) {
    // Once a delta brings next to 0, the remaining entries repeat last and read no bits.
    if (next != 0) next = (last + r.Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

void SkipHrd(BitReader& r) {
  const uint32_t count = r.Ue() + 1;
  // Capped at 32 so a corrupt count cannot drive a long loop.
  if (count > 32) {
    r.bad = true;
    return;
  }
  r.Bits(8);  // bit_rate_scale, cpb_size_scale
  for (uint32_t i = 0; i < count && !r.bad; ++i) {
    r.Ue();
    r.Ue();
    r.Bit();
  }
  r.Bits(20);  // four delay and offset lengths
}

// MaxDpbMbs of the level (Table A-1); level_idc 9 is level 1b.
int MaxDpbMbs(int levelIdc) {
  switch (levelIdc) {
    case 9: case 10: return 396;
    case 11: return 900;
    case 12: case 13: case 20: return 2376;
    case 21: return 4752;
    case 22: case 30: return 8100;
    case 31: return 18000;
    case 32: return 20480;
    case 40: case 41: return 32768;
    case 42: return 34816;
    case 50: return 110400;
    case 51: case 52: return 184320;
    default: return 696320;  // level 6 and anything unknown: the largest
  }
}

}  // namespace

bool ReadReorderDepth(const uint8_t* sps, size_t size, int* depth) {
  // The low five bits of the header byte must be 7; the header byte itself is left out of the
  // reader.
  if (!sps || size < 4 || (sps[0] & 0x1f) != 7) return false;
  BitReader r(Unescape(sps + 1, size - 1));
  const int profile = int(r.Bits(8));
  r.Bits(8);  // constraint flags
  const int level = int(r.Bits(8));
  r.Ue();     // seq_parameter_set_id
  static const int kHighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) !=
      std::end(kHighProfiles)) {
    const uint32_t chroma = r.Ue();
    if (chroma == 3) r.Bit();
    r.Ue();
    r.Ue();
    r.Bit();
    if (r.Bit())  // seq_scaling_matrix_present_flag
      for (int i = 0; i < (chroma != 3 ? 8 : 12) && !r.bad; ++i)
        if (r.Bit()) SkipScalingList(r, i < 6 ? 16 : 64);
  }
  r.Ue();  // log2_max_frame_num_minus4
  const uint32_t pocType = r.Ue();
  if (pocType == 0) {
    r.Ue();
  } else if (pocType == 1) {
    r.Bit();
    r.Se();
    r.Se();
    const uint32_t cycle = r.Ue();
    if (cycle > 255) return false;
    for (uint32_t i = 0; i < cycle && !r.bad; ++i) r.Se();
  } else if (pocType > 2) {
    return false;
  }
  r.Ue();  // max_num_ref_frames
  r.Bit();
  const uint32_t widthMbs = r.Ue() + 1;
  const uint32_t heightUnits = r.Ue() + 1;
  const bool frameMbsOnly = r.Bit() != 0;
  // These caps keep frameMbs at most 1024 * 1024 * 2, so the product cannot overflow.
  if (r.bad || widthMbs > 1024 || heightUnits > 1024) return false;
  if (profile == 66 || pocType == 2) {
    *depth = 0;
    return true;
  }
  if (!frameMbsOnly) r.Bit();
  r.Bit();       // direct_8x8_inference_flag
  if (r.Bit()) {  // frame_cropping_flag
    r.Ue(); r.Ue(); r.Ue(); r.Ue();
  }
  // 1920x1088 progressive: 120 * 68 = 8160 macroblocks; level 40 gives 32768 / 8160 = 4. Without
  // frameMbsOnly the height units count twice.
  const uint32_t frameMbs = widthMbs * heightUnits * (frameMbsOnly ? 1 : 2);
  // At least 1, so a picture larger than the level's buffer still gets one frame of room.
  const int levelDepth = std::clamp(int(MaxDpbMbs(level) / frameMbs), 1, kMaxReorderDepth);
  if (r.bad) return false;
  if (!r.Bit()) {  // no VUI
    *depth = levelDepth;
    return true;
  }
  // An aspect ratio code of 255 is followed by 32 more bits.
  if (r.Bit() && r.Bits(8) == 255) r.Bits(32);  // aspect ratio, extended SAR
  if (r.Bit()) r.Bit();                          // overscan
  if (r.Bit()) {                                 // video signal type
    r.Bits(4);
    if (r.Bit()) r.Bits(24);
  }
  if (r.Bit()) {  // chroma location
    r.Ue();
    r.Ue();
  }
  if (r.Bit()) {  // timing
    r.Bits(32);
    r.Bits(32);
    r.Bit();
  }
  const bool nalHrd = r.Bit() != 0;
  if (nalHrd) SkipHrd(r);
  const bool vclHrd = r.Bit() != 0;
  if (vclHrd) SkipHrd(r);
  if (nalHrd || vclHrd) r.Bit();
  r.Bit();  // pic_struct_present_flag
  const bool restriction = r.Bit() != 0;
  if (r.bad) return false;
  if (!restriction) {
    *depth = levelDepth;
    return true;
  }
  r.Bit();
  r.Ue(); r.Ue(); r.Ue(); r.Ue();
  // Read after the first flag and four Ue fields; a declared 20 is cut to 16.
  const uint32_t reorder = r.Ue();
  if (r.bad) return false;
  *depth = int(std::min<uint32_t>(reorder, kMaxReorderDepth));
  return true;
}

int ReorderDepthOf(const uint8_t* annexB, size_t size) {
  int depth = kMaxReorderDepth;
  bool found = false;
  ForEachNal(annexB, size, [&](int type, const uint8_t* nal, size_t n) {
    // Only the first SPS counts; later ones are ignored even if the first fails.
    if (type != 7 || found) return;
    found = true;
    if (!ReadReorderDepth(nal, n, &depth)) depth = kMaxReorderDepth;
  });
  return depth;
}

bool ReadH265ReorderDepth(const uint8_t* sps, size_t size, int* depth) {
  // Needs the two header bytes and at least one payload byte; the header type is not checked here.
  if (size < 3) return false;
  BitReader r(Unescape(sps + 2, size - 2));  // past the two-byte NAL header
  r.Bits(4);                                 // sps_video_parameter_set_id
  const uint32_t subLayers = r.Bits(3);      // sps_max_sub_layers_minus1
  r.Bit();                                   // temporal_id_nesting
  // profile_tier_level: the general part, then per sub-layer presence flags.
  r.Bits(32); r.Bits(32); r.Bits(32);  // 88 bits of general profile, 8 of level
  bool profile[8] = {}, level[8] = {};
  for (uint32_t i = 0; i < subLayers; ++i) {
    profile[i] = r.Bit();
    level[i] = r.Bit();
  }
  // With any sub-layers, each index from subLayers to 7 carries two bits, so the flag pairs fill a
  // whole 16 bits.
  if (subLayers > 0)
    for (uint32_t i = subLayers; i < 8; ++i) r.Bits(2);
  for (uint32_t i = 0; i < subLayers; ++i) {
    // A present sub-layer profile is 88 bits, a level 8.
    if (profile[i]) { r.Bits(32); r.Bits(32); r.Bits(24); }
    if (level[i]) r.Bits(8);
  }
  r.Ue();  // sps_seq_parameter_set_id
  if (r.Ue() == 3) r.Bit();  // chroma_format_idc, separate_colour_plane
  r.Ue(); r.Ue();            // picture width and height
  if (r.Bit()) { r.Ue(); r.Ue(); r.Ue(); r.Ue(); }  // conformance window
  r.Ue(); r.Ue(); r.Ue();    // bit depths, log2_max_pic_order_cnt_lsb_minus4
  const bool allLayers = r.Bit();
  uint32_t reorder = 0;
  // With the all-layers flag each sub-layer's triple is read and reorder keeps the last, the
  // highest; otherwise only the highest's triple is present.
  for (uint32_t i = allLayers ? 0 : subLayers; i <= subLayers && !r.bad; ++i) {
    r.Ue();  // max_dec_pic_buffering_minus1
    reorder = r.Ue();
    r.Ue();  // max_latency_increase_plus1
  }
  if (r.bad) return false;
  *depth = int(std::min<uint32_t>(reorder, kMaxReorderDepth));
  return true;
}

int ReorderDepthOf(VideoCodec codec, const uint8_t* annexB, size_t size) {
  // H.264 keeps its own scan for type 7; any other codec looks for kH265Sps.
  if (codec == VideoCodec::H264) return ReorderDepthOf(annexB, size);
  int depth = kMaxReorderDepth;
  bool found = false;
  ForEachNalOf(codec, annexB, size, [&](int type, const uint8_t* nal, size_t n) {
    if (type != kH265Sps || found) return;
    found = true;
    if (!ReadH265ReorderDepth(nal, n, &depth)) depth = kMaxReorderDepth;
  });
  return depth;
}

}  // namespace videolib
