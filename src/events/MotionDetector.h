#pragma once
// Motion found in a camera's own pictures, for a camera that reports no
// events of its own (a plain RTSP camera).
//
// Each picture's brightness is reduced to a small grid of cell averages and
// compared with a slowly following background.  A cell counts as changed
// when it differs by more than the noise floor, after the whole picture's
// brightness change is taken out (a camera's exposure or a cloud moves every
// cell alike: no motion).  Motion starts when enough cells change in two
// pictures running, and ends after a quiet spell.
//
// Cost and memory are fixed: at most kMaxSamplesPerCell pixels are read per
// cell, at most kMaxAnalysedPerSecond pictures are looked at, whatever the
// picture size or frame rate.  Pure; one detector per camera, one thread.
#include <array>
#include <cstdint>

namespace events {

enum class MotionChange { kNone, kStarted, kEnded };

class MotionDetector {
 public:
  static constexpr int kGridWidth = 32;
  static constexpr int kGridHeight = 18;
  static constexpr int kMaxSamplesPerCell = 16;
  static constexpr int kMaxAnalysedPerSecond = 5;
  static constexpr int64_t kQuietMs = 5000;

  // sensitivity: 1 (only large, strong changes) .. 100 (small, faint ones).
  explicit MotionDetector(int sensitivity = 50);
  void SetSensitivity(int sensitivity);

  // One picture's brightness plane (8-bit luma, or any grey plane) at a
  // monotonic time in ms.  Pictures closer than the analysis interval are
  // skipped unread; a time that goes back restarts the interval.
  MotionChange Feed(const uint8_t* luma, int width, int height, int stride, int64_t timeMs);
  bool InMotion() const { return inMotion_; }
  // Cells that changed in the last analysed picture (for tests and tuning).
  int ChangedCells() const { return changedCells_; }

 private:
  using Grid = std::array<float, kGridWidth * kGridHeight>;
  void Reduce(const uint8_t* luma, int width, int height, int stride, Grid& cells) const;

  float noiseFloor_ = 0;
  int minCells_ = 0;
  Grid background_{};
  bool hasBackground_ = false;
  int64_t lastAnalysedMs_ = 0;
  int64_t lastChangeMs_ = 0;
  int changedRuns_ = 0;
  int changedCells_ = 0;
  bool inMotion_ = false;
};

}  // namespace events
