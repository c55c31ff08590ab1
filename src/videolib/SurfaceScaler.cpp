#include "videolib/SurfaceScaler.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "videolib/Picture.h"

namespace videolib {

SurfaceScaler::~SurfaceScaler() { sws_freeContext(context_); }

bool SurfaceScaler::Draw(const Picture& picture, const VelmorSurface& surface,
                         const VelmorRect& rect) {
  const int cw = (picture.width + 1) / 2;
  const uint8_t* planes[3] = {picture.Y(), picture.U(), picture.V()};
  const int strides[3] = {picture.width, cw, cw};
  return Draw(planes, strides, picture.width, picture.height, surface, rect);
}

bool SurfaceScaler::Draw(const uint8_t* const planes[3], const int strides[3], int width,
                         int height, const VelmorSurface& surface, const VelmorRect& rect) {
  const int dstW = rect.right - rect.left, dstH = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || dstW <= 0 || dstH <= 0 || !surface.pixels ||
      surface.width <= 0 || surface.height <= 0 || surface.stride < surface.width * 4)
    return false;
  // Visible part of the rectangle.
  const int x0 = std::max(rect.left, 0), y0 = std::max(rect.top, 0);
  const int x1 = std::min(rect.right, surface.width), y1 = std::min(rect.bottom, surface.height);
  if (x0 >= x1 || y0 >= y1) return false;

  if (!context_ || srcW_ != width || srcH_ != height || dstW_ != dstW || dstH_ != dstH) {
    sws_freeContext(context_);
    // Same size would pick the unscaled converter, whose 8-pixel stores run
    // past the end of a row; accurate rounding keeps to the exact-width path.
    const int flags = SWS_BILINEAR | (width == dstW && height == dstH ? SWS_ACCURATE_RND : 0);
    context_ = sws_getContext(width, height, AV_PIX_FMT_YUV420P, dstW, dstH, AV_PIX_FMT_BGRA,
                              flags, nullptr, nullptr, nullptr);
    srcW_ = width, srcH_ = height, dstW_ = dstW, dstH_ = dstH;
    if (!context_) return false;
  }
  const bool inside = x0 == rect.left && y0 == rect.top && x1 == rect.right && y1 == rect.bottom;
  if (inside) {
    uint8_t* dst[4] = {surface.pixels + size_t(rect.top) * surface.stride + size_t(rect.left) * 4,
                       nullptr, nullptr, nullptr};
    int dstStride[4] = {surface.stride, 0, 0, 0};
    sws_scale(context_, planes, strides, 0, height, dst, dstStride);
  } else {
    // Clipped: scale the whole rectangle aside, then copy what shows.
    const int tmpStride = dstW * 4;
    clipBuffer_.resize(size_t(tmpStride) * dstH);
    uint8_t* dst[4] = {clipBuffer_.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {tmpStride, 0, 0, 0};
    sws_scale(context_, planes, strides, 0, height, dst, dstStride);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* from = clipBuffer_.data() + size_t(y - rect.top) * tmpStride +
                            size_t(x0 - rect.left) * 4;
      std::memcpy(surface.pixels + size_t(y) * surface.stride + size_t(x0) * 4, from,
                  size_t(x1 - x0) * 4);
    }
  }
  return true;
}

}  // namespace videolib
