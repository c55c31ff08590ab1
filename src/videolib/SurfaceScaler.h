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

class SurfaceScaler {
 public:
  // False when nothing could be drawn (empty or fully outside rectangle, bad sizes).
  bool Draw(const uint8_t* const planes[3], const int strides[3], int width, int height,
            const VelmorSurface& surface, const VelmorRect& rect);
  bool Draw(const Picture& picture, const VelmorSurface& surface, const VelmorRect& rect);

 private:
  // Scales into scaled_; false when libswscale refuses the sizes.
  bool ScaleYuv(const uint8_t* const planes[3], const int strides[3], int width, int height,
                int dstW, int dstH);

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
