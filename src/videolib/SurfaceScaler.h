#pragma once
// Scales and converts an I420 picture straight into a rectangle of a 32-bit
// surface.  Two steps: libswscale scales in YUV into a pane-sized picture of
// our own (a third of the bytes a 32-bit picture has, and the YUV scalers are
// the fast ones), then Rgb32Converter turns that into surface pixels at the
// same size.  A same-size picture skips the first step.  One scaler per
// painter: not thread-safe; contexts and buffers are kept because a pane
// paints the same sizes again and again.
#include <cstdint>
#include <memory>
#include <vector>

#include "videolib/Rgb32Converter.h"
#include "videolib/VelmorVideoSDK.h"

namespace videolib {

struct Picture;

// Where a part of a picture goes when it is enlarged into a rectangle (digital
// zoom).  The part is given in 1/65536ths of the picture (kWholePart: all of
// it) so that its edges may fall between pixels.  The picture is cut at whole
// pixels just outside the part (left and top on even pixels, where the
// chroma planes start), and that cut is scaled into `dest`, which reaches a
// little outside the rectangle so that the part itself lands exactly on it.
inline constexpr int kWholePart = VELMOR_PART_UNITS;
struct PartPlacement {
  int x = 0, y = 0, width = 0, height = 0;  // the cut, in picture pixels
  VelmorRect dest{};                        // relative to the rectangle's top left
};
// The smallest part is 1/16 of the picture each way (16 times enlarged), and
// dest reaches at most kMaxPartOverhang pixels past the rectangle on a side:
// the scaler's buffers stay bounded by the rectangle.  False for an empty
// part, one outside the picture, or one past those limits.
inline constexpr int kMinPartFraction = kWholePart / 16;
inline constexpr int kMaxPartOverhang = 1024;
bool PlacePart(int width, int height, const VelmorRect& part, int rectWidth, int rectHeight,
               PartPlacement* placement);

class SurfaceScaler {
 public:
  // False when nothing could be drawn (empty or fully outside rectangle, bad sizes).
  bool Draw(const uint8_t* const planes[3], const int strides[3], int width, int height,
            const VelmorSurface& surface, const VelmorRect& rect);
  bool Draw(const Picture& picture, const VelmorSurface& surface, const VelmorRect& rect);
  // The part of the picture (see PlacePart), scaled once from the decoded
  // picture into rect and clipped to it.
  bool DrawPart(const Picture& picture, const VelmorSurface& surface, const VelmorRect& rect,
                const VelmorRect& part);

 private:
  // exact: enlarging keeps every picture pixel where it belongs (zoom), at
  // the cost of libswscale's slower bilinear filter instead of its fast one.
  bool DrawScaled(const uint8_t* const planes[3], const int strides[3], int width, int height,
                  const VelmorSurface& surface, const VelmorRect& rect, bool exact);
  // Scales into scaled_; false when libswscale refuses the sizes.
  bool ScaleYuv(const uint8_t* const planes[3], const int strides[3], int width, int height,
                int dstW, int dstH, bool exact);

  struct AvFree {
    void operator()(uint8_t* p) const;
  };
  SwsContextPtr scale_;
  // The scaled picture: rows aligned for the SIMD code, with slack after each
  // plane for the converter's reads past a row's end.
  std::unique_ptr<uint8_t, AvFree> scaled_;
  int scaledW_ = 0, scaledH_ = 0;
  uint8_t* scaledPlanes_[3] = {};
  int scaledStrides_[3] = {};
  Rgb32Converter converter_;
  std::vector<uint8_t> clipBuffer_;  // used when the rectangle reaches outside the surface
};

}  // namespace videolib
