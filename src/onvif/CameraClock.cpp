#include "onvif/CameraClock.h"

namespace onvif {

void CameraClock::Learn(std::chrono::sys_seconds cameraUtc, Clock::time_point localAtAnswer) {
  // The camera gives whole seconds, cut: its true time lies anywhere in the
  // second after the one it names, so the middle of that second is the
  // best guess.
  using namespace std::chrono_literals;
  offset_ = std::chrono::duration_cast<Clock::duration>(cameraUtc + 500ms - localAtAnswer);
  stale_ = false;
}

bool CameraClock::IsOffBy(Clock::duration limit) const { return offset_ > limit || offset_ < -limit; }

}  // namespace onvif
