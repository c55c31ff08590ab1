/*
 * Maps stored integers back to the enums; unknown numbers fall back to kMotion and kClientMotion.
 */
#include "events/CameraEvent.h"

namespace events {

EventKind EventKindFromNumber(int64_t number) {
  switch (number) {
    // The case labels come from the enum values, so the mapping follows any renumbering.
    case static_cast<int>(EventKind::kRing):
      return EventKind::kRing;
    case static_cast<int>(EventKind::kAlarm):
      return EventKind::kAlarm;
    default:
      return EventKind::kMotion;
  }
}

EventSource EventSourceFromNumber(int64_t number) {
  switch (number) {
    case static_cast<int>(EventSource::kCloudCamera):
      return EventSource::kCloudCamera;
    case static_cast<int>(EventSource::kOnvifCamera):
      return EventSource::kOnvifCamera;
    default:
      return EventSource::kClientMotion;
  }
}

}  // namespace events
