#include "events/MotionDetector.h"

#include <algorithm>
#include <cmath>

namespace events {
namespace {
constexpr int64_t kAnalysisIntervalMs = 1000 / MotionDetector::kMaxAnalysedPerSecond;
constexpr float kBackgroundFollow = 0.1f;  // how much of each picture the background takes in
constexpr int kCells = MotionDetector::kGridWidth * MotionDetector::kGridHeight;
}  // namespace

MotionDetector::MotionDetector(int sensitivity) { SetSensitivity(sensitivity); }

void MotionDetector::SetSensitivity(int sensitivity) {
  const int s = std::clamp(sensitivity, 1, 100);
  // 100: a change of 6 grey levels in 3 cells of 576; 1: 36 levels in 29 cells.
  noiseFloor_ = 6.0f + 30.0f * static_cast<float>(100 - s) / 99.0f;
  minCells_ = 3 + (100 - s) * 26 / 99;
}

void MotionDetector::Reduce(const uint8_t* luma, int width, int height, int stride, Grid& cells) const {
  for (int gy = 0; gy < kGridHeight; ++gy) {
    const int y0 = gy * height / kGridHeight, y1 = std::max(y0 + 1, (gy + 1) * height / kGridHeight);
    const int stepY = (y1 - y0 + 3) / 4;  // at most 4 rows of samples
    for (int gx = 0; gx < kGridWidth; ++gx) {
      const int x0 = gx * width / kGridWidth, x1 = std::max(x0 + 1, (gx + 1) * width / kGridWidth);
      const int stepX = (x1 - x0 + 3) / 4;  // and 4 columns: kMaxSamplesPerCell
      int sum = 0, count = 0;
      for (int y = y0; y < y1 && y < height; y += stepY)
        for (int x = x0; x < x1 && x < width; x += stepX) {
          sum += luma[static_cast<int64_t>(y) * stride + x];
          ++count;
        }
      cells[gy * kGridWidth + gx] = count ? static_cast<float>(sum) / static_cast<float>(count) : 0.0f;
    }
  }
}

MotionChange MotionDetector::Feed(const uint8_t* luma, int width, int height, int stride, int64_t timeMs) {
  if (!luma || width < kGridWidth || height < kGridHeight || stride < width) return MotionChange::kNone;
  if (hasBackground_ && timeMs >= lastAnalysedMs_ && timeMs - lastAnalysedMs_ < kAnalysisIntervalMs)
    return MotionChange::kNone;
  if (timeMs < lastAnalysedMs_) lastChangeMs_ = timeMs;  // the clock went back: the quiet spell starts again
  lastAnalysedMs_ = timeMs;

  Grid cells;
  Reduce(luma, width, height, stride, cells);
  if (!hasBackground_) {
    background_ = cells;
    hasBackground_ = true;
    return MotionChange::kNone;
  }
  // The picture's overall brightness change, taken as the median cell
  // difference so that a moving object does not count as a light change.
  std::array<float, kCells> differences;
  for (int i = 0; i < kCells; ++i) differences[i] = cells[i] - background_[i];
  std::array<float, kCells> sorted = differences;
  std::nth_element(sorted.begin(), sorted.begin() + kCells / 2, sorted.end());
  const float overall = sorted[kCells / 2];

  changedCells_ = 0;
  for (int i = 0; i < kCells; ++i)
    if (std::fabs(differences[i] - overall) > noiseFloor_) ++changedCells_;
  for (int i = 0; i < kCells; ++i) background_[i] += kBackgroundFollow * (cells[i] - background_[i]);

  if (changedCells_ >= minCells_) {
    changedRuns_ = std::min(changedRuns_ + 1, 2);
    lastChangeMs_ = timeMs;
    if (!inMotion_ && changedRuns_ >= 2) {
      inMotion_ = true;
      return MotionChange::kStarted;
    }
    return MotionChange::kNone;
  }
  changedRuns_ = 0;
  if (inMotion_ && timeMs - lastChangeMs_ >= kQuietMs) {
    inMotion_ = false;
    return MotionChange::kEnded;
  }
  return MotionChange::kNone;
}

}  // namespace events
