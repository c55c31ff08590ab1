#pragma once
// The part of the camera's wide scene that a PTZ position shows, as
// fractions of the scene: the snapshot and the RTSP picture (whose server
// computes the same window in tests/support/rtsp-test-server.py) agree.
#include "PtzState.h"

struct PtzWindow {
  double left = 0;  // 0..1 of the scene's width
  double top = 0;
  double size = 1;  // width and height, as a fraction of the scene's
};

inline PtzWindow WindowOf(const PtzPosition& position) {
  // Zoom 0 shows half the scene each way, so there is room to pan; zoom 1 a
  // quarter of that.
  const double size = 0.5 / (1 + 3 * position.zoom);
  return {(1 - size) * (position.pan + 1) / 2, (1 - size) * (1 - position.tilt) / 2, size};
}
