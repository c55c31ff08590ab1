#include "videolib/SurfaceScaler.h"

#include <algorithm>
#include <cmath>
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

bool PlacePart(int width, int height, const VelmorRect& part, int rectWidth, int rectHeight,
               PartPlacement* placement) {
  if (width <= 0 || height <= 0 || rectWidth <= 0 || rectHeight <= 0) return false;
  if (part.left < 0 || part.top < 0 || part.right > kWholePart || part.bottom > kWholePart ||
      part.right - part.left < kMinPartFraction || part.bottom - part.top < kMinPartFraction)
    return false;
  struct Axis {
    int cut, length, destStart, destEnd;
  };
  // One axis: the part's exact edges in picture pixels, the whole pixels
  // around them, and where those land at the part's scale.
  const auto place = [](int size, int from, int to, int rectSize, Axis* axis) {
    const double start = double(from) * size / kWholePart, end = double(to) * size / kWholePart;
    const int cutStart = int(std::floor(start)) & ~1;
    const int cutEnd = std::min(size, int(std::ceil(end)));
    const double scale = rectSize / (end - start);
    axis->cut = cutStart;
    axis->length = cutEnd - cutStart;
    axis->destStart = int(std::lround((cutStart - start) * scale));
    axis->destEnd = int(std::lround((cutEnd - start) * scale));
    return axis->length > 0 && axis->destStart >= -kMaxPartOverhang &&
           axis->destEnd <= rectSize + kMaxPartOverhang && axis->destEnd > axis->destStart;
  };
  Axis h{}, v{};
  if (!place(width, part.left, part.right, rectWidth, &h) ||
      !place(height, part.top, part.bottom, rectHeight, &v))
    return false;
  placement->x = h.cut;
  placement->width = h.length;
  placement->y = v.cut;
  placement->height = v.length;
  placement->dest = VelmorRect{h.destStart, v.destStart, h.destEnd, v.destEnd};
  return true;
}

bool SurfaceScaler::DrawPart(const Picture& picture, const VelmorSurface& surface,
                             const VelmorRect& rect, const VelmorRect& part) {
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return false;
  PartPlacement placement;
  if (!PlacePart(picture.width, picture.height, part, rect.right - rect.left, rect.bottom - rect.top,
                 &placement))
    return false;
  // The dest rectangle overhangs rect: drawing into a surface that is rect
  // (cut to the real surface) clips the overhang away.
  const int x0 = std::max(rect.left, 0), y0 = std::max(rect.top, 0);
  const int x1 = std::min(rect.right, surface.width), y1 = std::min(rect.bottom, surface.height);
  if (x0 >= x1 || y0 >= y1) return false;
  const VelmorSurface window{surface.pixels + size_t(y0) * surface.stride + size_t(x0) * 4,
                             surface.stride, x1 - x0, y1 - y0};
  const int shiftX = rect.left - x0, shiftY = rect.top - y0;
  const VelmorRect dest{placement.dest.left + shiftX, placement.dest.top + shiftY,
                        placement.dest.right + shiftX, placement.dest.bottom + shiftY};
  const int cw = (picture.width + 1) / 2;
  const size_t chromaOffset = size_t(placement.y / 2) * cw + placement.x / 2;
  const uint8_t* planes[3] = {picture.Y() + size_t(placement.y) * picture.width + placement.x,
                              picture.U() + chromaOffset, picture.V() + chromaOffset};
  const int strides[3] = {picture.width, cw, cw};
  return DrawScaled(planes, strides, placement.width, placement.height, window, dest, true);
}

bool SurfaceScaler::ScaleYuv(const uint8_t* const planes[3], const int strides[3], int width,
                             int height, int dstW, int dstH, bool exact) {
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
  // which enlarges bilinearly.  The fast filter's steps are rounded so that
  // it falls a picture pixel or two short of the far edge: invisible on a
  // whole picture, but a zoomed one shows that pixel several screen pixels
  // wide, so a zoom enlarges with the exact bilinear filter.
  const bool enlarging = dstW >= width && dstH >= height;
  const int flags = !enlarging ? SWS_AREA : exact ? SWS_BILINEAR : SWS_FAST_BILINEAR;
  scale_.reset(sws_getCachedContext(scale_.release(), width, height, AV_PIX_FMT_YUV420P, dstW, dstH,
                                    AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr));
  if (!scale_) return false;
  const int outStrides[4] = {scaledStrides_[0], scaledStrides_[1], scaledStrides_[2], 0};
  uint8_t* out[4] = {scaledPlanes_[0], scaledPlanes_[1], scaledPlanes_[2], nullptr};
  return sws_scale(scale_.get(), planes, strides, 0, height, out, outStrides) > 0;
}

bool SurfaceScaler::Draw(const uint8_t* const planes[3], const int strides[3], int width,
                         int height, const VelmorSurface& surface, const VelmorRect& rect) {
  return DrawScaled(planes, strides, width, height, surface, rect, false);
}

bool SurfaceScaler::DrawScaled(const uint8_t* const planes[3], const int strides[3], int width,
                               int height, const VelmorSurface& surface, const VelmorRect& rect,
                               bool exact) {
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
    if (!ScaleYuv(planes, strides, width, height, dstW, dstH, exact)) return false;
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
