#pragma once
// Same-size conversion of an I420 picture into an area of 32-bit pixels that
// never writes outside the area.
//
// libswscale's unscaled YUV→RGB32 converter is several times cheaper than its
// general path, but it stores whole groups of 8 pixels, so a row whose width is
// not a multiple of 8 is overrun (and it only runs on even heights).  Here it
// gets the largest block of the area whose width is a multiple of 16 and whose
// height is even, straight into the target; the narrow right edge and an odd
// last row are converted by the same converter into a scratch buffer and
// copied, so their cost stays a few pixels per row and their colours match.
//
// Reads may run up to 16 bytes past the end of a source row: the caller's
// planes need that much slack after their last row (pictures carry it).
// Not thread-safe: one converter per painter.
#include <cstdint>
#include <memory>
#include <vector>

struct SwsContext;

namespace videolib {

struct SwsContextDeleter {
  void operator()(SwsContext* context) const;
};
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;

class Rgb32Converter {
 public:
  // planes/strides: Y, U, V of a width×height I420 picture.  dst: first pixel
  // of the area, dstStride bytes between its rows.  False when a conversion
  // context could not be made (nothing or part of the area written).
  bool Convert(const uint8_t* const planes[3], const int strides[3], int width, int height,
               uint8_t* dst, int dstStride);

 private:
  SwsContextPtr body_;     // the block of even height and a width that is a multiple of 16
  SwsContextPtr right_;    // the columns right of the block, over the block's rows
  SwsContextPtr lastRow_;  // the last row of an odd height, full width, converted twice
  std::vector<uint8_t> lastRowLuma_;
  std::vector<uint8_t> scratch_;
};

}  // namespace videolib
