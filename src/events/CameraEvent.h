#pragma once
// One event of a camera, whatever kind of camera raised it: an alarm from a
// cloud camera's link, motion from an ONVIF camera's event service, or
// motion Ravik found itself in a plain RTSP camera's pictures.
//
// Times are this computer's wall clock when the event reached Ravik (Unix
// milliseconds), never a camera's own stamp: a camera's clock may be hours
// off or jump, and the list must sort the way the user lived it.
#include <cstdint>
#include <string>
#include <string_view>

namespace events {

enum class EventKind : int { kMotion = 1, kRing = 2, kAlarm = 3 };
enum class EventSource : int { kCloudCamera = 1, kOnvifCamera = 2, kClientMotion = 3 };

struct CameraEvent {
  int64_t id = 0;  // the store's, 0 until stored
  std::string cameraUid;
  int64_t startMs = 0;
  int64_t endMs = 0;  // equal to startMs while the event goes on
  EventKind kind = EventKind::kMotion;
  EventSource source = EventSource::kClientMotion;
  std::string thumbnail;  // a file name in the thumbnails folder, "" for none

  int64_t LengthMs() const { return endMs > startMs ? endMs - startMs : 0; }
};

// For a stored value: a number outside the known ones reads as the default,
// so a newer Ravik's rows never break an older one's list.
EventKind EventKindFromNumber(int64_t number);
EventSource EventSourceFromNumber(int64_t number);

}  // namespace events
