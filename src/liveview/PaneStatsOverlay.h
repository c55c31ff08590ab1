#pragma once
// The statistics overlay of a pane: what the camera object counted and what
// the pane showed, turned once a second into figures (resolution, frames per
// second received and shown, kbit/s, decode time, capture-to-screen latency,
// reconnects), and drawn with the pane's own painter in the picture's top
// leading corner (top right when the painter lays out right to left).
//
// Threads: PaneStatsOverlay belongs to the user-interface thread (the pane's
// paintEvent counts pictures, the pane's clock samples).  ReconnectCounter is
// atomics only: the pane's status thread updates it.
#include <QRect>
#include <QStringList>
#include <atomic>
#include <cstdint>

#include "videolib/VelmorVideoSDK.h"

class QPainter;

// The figures of the last whole second; -1: not measured yet.
struct PaneFigures {
  int width = 0;
  int height = 0;
  double receivedFps = -1;
  double shownFps = -1;
  int kbps = -1;
  double decodeMs = -1;
  int latencyMs = -1;
  int reconnects = 0;
};

// Counts a camera's link coming back after it was lost, whichever side
// re-established it (the library inside its attempt, or the client's poll).
class ReconnectCounter {
 public:
  // The pane's camera changed; up: whether the new one is connected.
  void Reset(bool up);
  // The camera's connection state now (any thread).
  void Update(bool up);
  int Count() const { return count_; }

 private:
  std::atomic<bool> up_{false};
  std::atomic<bool> everUp_{false};
  std::atomic<int> count_{0};
};

class PaneStatsOverlay {
 public:
  // A new picture reached the window; latencyUs < 0 when its capture time is unknown.
  void PictureShown(int64_t latencyUs);
  // The camera object's counters at nowUs (monotonic).  The figures cover
  // the time since the previous sample; a different source (another camera
  // object) or counters that went back start over.
  void Sample(int64_t nowUs, const void* source, const VelmorCameraStats& stats, int width,
              int height, int reconnects);
  void Reset();
  const PaneFigures& Figures() const { return figures_; }
  // The overlay's text, one line each.
  QStringList Lines() const;
  void Paint(QPainter& painter, const QRect& picture) const;

 private:
  PaneFigures figures_;
  const void* source_ = nullptr;
  int64_t sampledUs_ = 0;
  VelmorCameraStats sampled_{};
  // Since the last sample, from paintEvent.
  int64_t shown_ = 0;
  int64_t latencySumUs_ = 0;
  int64_t latencyCount_ = 0;
};
