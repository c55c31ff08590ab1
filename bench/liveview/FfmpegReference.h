#pragma once
// The reference the live view is measured against: FFmpeg decoding a
// recorded camera stream on one thread and scaling every picture to a pane's
// size in the pane's pixel format, as a plain player would.
#include <string>

struct ReferenceFigures {
  bool ok = false;
  std::string error;
  long frames = 0;
  double cpuSeconds = 0;  // this thread's CPU time for decode + scale
  double CpuPerFrame() const { return frames > 0 ? cpuSeconds / frames : 0; }
};

ReferenceFigures RunFfmpegReference(const std::string& mp4Path, int width, int height);
