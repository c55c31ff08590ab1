/*
 * Maps each direction to a velocity that moves one axis (horizontal, vertical or zoom) at
 * kMoveSpeed, signed by direction.
 */
#include "onvifcam/MoveDirections.h"

namespace onvifcam {

onvif::PtzVelocity VelocityFor(MoveDirection direction) {
  switch (direction) {
    case MoveDirection::kUp: return {0, kMoveSpeed, 0};
    case MoveDirection::kLeft: return {-kMoveSpeed, 0, 0};
    case MoveDirection::kDown: return {0, -kMoveSpeed, 0};
    case MoveDirection::kRight: return {kMoveSpeed, 0, 0};
    case MoveDirection::kZoomIn: return {0, 0, kMoveSpeed};
    case MoveDirection::kZoomOut: return {0, 0, -kMoveSpeed};
  }
  // A value outside the enum yields a value-initialized velocity.
  return {};
}

}  // namespace onvifcam
