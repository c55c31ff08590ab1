#pragma once
// One log line when a pane's pictures start or come back after a pause: the
// first picture of a camera in the pane, and the first one after at least
// kLoggedPictureGapUs without any (the link broke, or stalled that long).
// Someone reading the log after "the camera was gone for a while" finds when
// it was back on screen; the endurance run times a camera's return by it.
//
// Threads: user-interface thread (the pane's paint), like the pane's other
// painting state.
#include <cstdint>
#include <string>

// A pause shorter than this is a slow frame, not worth a line.
inline constexpr int64_t kLoggedPictureGapUs = 1'000'000;

class PictureGapLog {
 public:
  // A new picture of camera `uid` reached pane `paneIndex` at nowUs
  // (monotonic).  Returns the line to log; empty when there is nothing to say.
  std::string PictureShown(int paneIndex, const std::string& uid, int64_t nowUs);

 private:
  std::string uid_;
  int64_t lastUs_ = 0;
};
