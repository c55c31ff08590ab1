#pragma once
// The speeds behind the move pad's arrows and the camera keys.  Pure; any
// thread.
#include "onvif/PtzRequests.h"

namespace onvifcam {

// The worker's order for the pad (up, left, down, right), then zoom.
enum class MoveDirection { kUp, kLeft, kDown, kRight, kZoomIn, kZoomOut };

// Half the camera's fastest: at full speed a long lens overshoots what the
// user meant to look at before the release reaches the camera.
inline constexpr double kMoveSpeed = 0.5;

onvif::PtzVelocity VelocityFor(MoveDirection direction);

}  // namespace onvifcam
