#pragma once
// One camera's clock as seen from here: the offset between the camera's UTC
// and the local clock, learnt from its GetSystemDateAndTime answer (which
// needs no credentials), so the time stamp in a signed request is on the
// camera's clock even when that is hours off.  When a signed request is
// refused for its time (or for its credentials, which a camera cannot tell
// apart), the caller marks the offset stale and asks the time again.
//
// Not thread-safe: owned by the one thread that talks to the camera.
#include <chrono>

namespace onvif {

class CameraClock {
 public:
  using Clock = std::chrono::system_clock;

  // The camera said its UTC was `cameraUtc` in an answer that arrived at
  // local time `localAtAnswer`.
  void Learn(std::chrono::sys_seconds cameraUtc, Clock::time_point localAtAnswer);
  void MarkStale() { stale_ = true; }
  // True before the first answer and after MarkStale, until Learn.
  bool NeedsRefresh() const { return stale_; }

  // The camera's time now, by the offset learnt (the local time before any).
  Clock::time_point CameraNow(Clock::time_point localNow) const { return localNow + offset_; }
  // Camera minus local: positive when the camera is ahead.
  Clock::duration Offset() const { return offset_; }
  // Whether the camera's clock differs from the local one by more than `limit`.
  bool IsOffBy(Clock::duration limit) const;

 private:
  Clock::duration offset_{};
  bool stale_ = true;
};

}  // namespace onvif
