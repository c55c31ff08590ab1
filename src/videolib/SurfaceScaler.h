#pragma once
// Scales and converts an I420 picture straight into a rectangle of a 32-bit
// surface with libswscale.  One scaler per painter: not thread-safe, it keeps
// the last conversion context because a pane paints the same sizes again and
// again.
#include <cstdint>
#include <vector>

#include "videolib/VelmorVideoSDK.h"

struct SwsContext;

namespace videolib {

struct Picture;

class SurfaceScaler {
 public:
  SurfaceScaler() = default;
  ~SurfaceScaler();
  SurfaceScaler(const SurfaceScaler&) = delete;
  SurfaceScaler& operator=(const SurfaceScaler&) = delete;

  // False when nothing could be drawn (empty or fully outside rectangle, bad sizes).
  bool Draw(const uint8_t* const planes[3], const int strides[3], int width, int height,
            const VelmorSurface& surface, const VelmorRect& rect);
  bool Draw(const Picture& picture, const VelmorSurface& surface, const VelmorRect& rect);

 private:
  SwsContext* context_ = nullptr;
  int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
  std::vector<uint8_t> clipBuffer_;  // used when the rectangle reaches outside the surface
};

}  // namespace videolib
