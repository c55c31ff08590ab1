#include "videolib/SurfaceScaler.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "videolib/Picture.h"

namespace videolib {

namespace {
constexpr int kRowAlign = 64;
constexpr size_t kPlaneSlack = 64;
int AlignRow(int bytes) { return (bytes + kRowAlign - 1) / kRowAlign * kRowAlign; }
}  // namespace

void SurfaceScaler::AvFree::operator()(uint8_t* p) const { av_free(p); }

bool SurfaceScaler::Draw(const Picture& picture, const VelmorSurface& surface,
                         const VelmorRect& rect) {
  const int cw = (picture.width + 1) / 2;
  const uint8_t* planes[3] = {picture.Y(), picture.U(), picture.V()};
  const int strides[3] = {picture.width, cw, cw};
  return Draw(planes, strides, picture.width, picture.height, surface, rect);
}

bool SurfaceScaler::ScaleYuv(const uint8_t* const planes[3], const int strides[3], int width,
                             int height, int dstW, int dstH) {
  if (!scaled_ || scaledW_ != dstW || scaledH_ != dstH) {
    const int lumaStride = AlignRow(dstW), chromaStride = AlignRow((dstW + 1) / 2);
    const size_t lumaBytes = size_t(lumaStride) * dstH + kPlaneSlack;
    const size_t chromaBytes = size_t(chromaStride) * ((dstH + 1) / 2) + kPlaneSlack;
    scaled_.reset(static_cast<uint8_t*>(av_malloc(lumaBytes + 2 * chromaBytes)));
    if (!scaled_) return false;
    scaledW_ = dstW, scaledH_ = dstH;
    scaledPlanes_[0] = scaled_.get();
    scaledPlanes_[1] = scaledPlanes_[0] + lumaBytes;
    scaledPlanes_[2] = scaledPlanes_[1] + chromaBytes;
    scaledStrides_[0] = lumaStride;
    scaledStrides_[1] = scaledStrides_[2] = chromaStride;
  }
  // Enlarging: the fast bilinear filter is bilinear interpolation with coarser
  // weights, invisible at these sizes, and has a much cheaper horizontal pass.
  // Shrinking: it would sample only two source pixels per output pixel and
  // alias, so averaging over the covered area instead (cheaper than bilinear
  // too).  A mixed case shrinks in one direction and gets the area filter,
  // which enlarges bilinearly.
  const int flags = dstW >= width && dstH >= height ? SWS_FAST_BILINEAR : SWS_AREA;
  scale_.reset(sws_getCachedContext(scale_.release(), width, height, AV_PIX_FMT_YUV420P, dstW, dstH,
                                    AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr));
  if (!scale_) return false;
  const int outStrides[4] = {scaledStrides_[0], scaledStrides_[1], scaledStrides_[2], 0};
  uint8_t* out[4] = {scaledPlanes_[0], scaledPlanes_[1], scaledPlanes_[2], nullptr};
  return sws_scale(scale_.get(), planes, strides, 0, height, out, outStrides) > 0;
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

  const uint8_t* const* yuv = planes;
  const int* yuvStrides = strides;
  if (width != dstW || height != dstH) {
    if (!ScaleYuv(planes, strides, width, height, dstW, dstH)) return false;
    yuv = scaledPlanes_;
    yuvStrides = scaledStrides_;
  }
  const bool inside = x0 == rect.left && y0 == rect.top && x1 == rect.right && y1 == rect.bottom;
  if (inside)
    return converter_.Convert(yuv, yuvStrides, dstW, dstH,
                              surface.pixels + size_t(rect.top) * surface.stride + size_t(rect.left) * 4,
                              surface.stride);
  // Clipped: convert the whole rectangle aside, then copy what shows.
  const int tmpStride = dstW * 4;
  clipBuffer_.resize(size_t(tmpStride) * dstH);
  if (!converter_.Convert(yuv, yuvStrides, dstW, dstH, clipBuffer_.data(), tmpStride)) return false;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* from =
        clipBuffer_.data() + size_t(y - rect.top) * tmpStride + size_t(x0 - rect.left) * 4;
    std::memcpy(surface.pixels + size_t(y) * surface.stride + size_t(x0) * 4, from, size_t(x1 - x0) * 4);
  }
  return true;
}

}  // namespace videolib
