#include "videolib/Rgb32Converter.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace videolib {

namespace {
// Scratch row pitch for the right edge: wider than the converter's 8-pixel
// groups can reach from an edge of at most 15 pixels.
constexpr int kEdgeStride = 32 * 4;

SwsContext* SameSizeContext(SwsContext* old, int width, int height) {
  // No scaling, so the filter flag only picks nothing; accurate rounding is
  // left off on purpose, because it would turn the fast converter off.
  // libswscale turns full chroma interpolation on by itself for an odd RGB
  // width and stores the changed flags in the context, so asking without it
  // never matches the cached context and builds a new one for every picture
  // (tens of microseconds and a fresh allocation each time): ask for it.
  const int flags = SWS_BILINEAR | (width % 2 ? SWS_FULL_CHR_H_INT : 0);
  return sws_getCachedContext(old, width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA,
                              flags, nullptr, nullptr, nullptr);
}
}  // namespace

void SwsContextDeleter::operator()(SwsContext* context) const { sws_freeContext(context); }

bool Rgb32Converter::Convert(const uint8_t* const planes[3], const int strides[3], int width,
                             int height, uint8_t* dst, int dstStride) {
  const int bodyW = width & ~15, bodyH = height & ~1, rightW = width - bodyW;
  if (bodyW > 0 && bodyH > 0) {
    body_.reset(SameSizeContext(body_.release(), bodyW, bodyH));
    if (!body_) return false;
    uint8_t* out[4] = {dst, nullptr, nullptr, nullptr};
    const int outStride[4] = {dstStride, 0, 0, 0};
    sws_scale(body_.get(), planes, strides, 0, bodyH, out, outStride);
  }
  if (rightW > 0 && bodyH > 0) {
    right_.reset(SameSizeContext(right_.release(), rightW, bodyH));
    if (!right_) return false;
    scratch_.resize(std::max(scratch_.size(), size_t(bodyH) * kEdgeStride));
    const uint8_t* from[3] = {planes[0] + bodyW, planes[1] + bodyW / 2, planes[2] + bodyW / 2};
    uint8_t* out[4] = {scratch_.data(), nullptr, nullptr, nullptr};
    const int outStride[4] = {kEdgeStride, 0, 0, 0};
    sws_scale(right_.get(), from, strides, 0, bodyH, out, outStride);
    for (int y = 0; y < bodyH; ++y)
      std::memcpy(dst + size_t(y) * dstStride + size_t(bodyW) * 4, scratch_.data() + size_t(y) * kEdgeStride,
                  size_t(rightW) * 4);
  }
  if (height & 1) {
    // The fast converter wants an even height, and libswscale's general path
    // would interpolate the chroma of an odd width differently from the rest:
    // the last row is converted as a two-row picture of itself.
    const int y = height - 1;
    const int rowBytes = (width + 16 + 15) & ~15;
    lastRowLuma_.resize(size_t(rowBytes) * 2);
    std::memcpy(lastRowLuma_.data(), planes[0] + size_t(y) * strides[0], size_t(width));
    std::memcpy(lastRowLuma_.data() + rowBytes, lastRowLuma_.data(), size_t(width));
    lastRow_.reset(SameSizeContext(lastRow_.release(), width, 2));
    if (!lastRow_) return false;
    const int outStride = (width + 32) * 4;
    scratch_.resize(std::max(scratch_.size(), size_t(outStride) * 2));
    const uint8_t* from[3] = {lastRowLuma_.data(), planes[1] + size_t(y / 2) * strides[1],
                              planes[2] + size_t(y / 2) * strides[2]};
    const int fromStride[3] = {rowBytes, strides[1], strides[2]};
    uint8_t* out[4] = {scratch_.data(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {outStride, 0, 0, 0};
    sws_scale(lastRow_.get(), from, fromStride, 0, 2, out, outStrides);
    std::memcpy(dst + size_t(y) * dstStride, scratch_.data(), size_t(width) * 4);
  }
  return true;
}

}  // namespace videolib
