/*
 * Keeps a min-heap of presentation times still waiting for decode. Start seeds it with D made-up
 * times and sets the anchor. Each Next maps a capture stamp through the anchor and re-anchors on a
 * discontinuity. It then pushes the new time and pops the smallest as that sample's decode time.
 * Map reads the same anchor for other tracks without changing any state.
 */
#include "videolib/VideoTimeline.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "videolib/SpsReorder.h"

namespace videolib {

namespace {
// Far beyond any real step, far inside int64 after adding a file time.
constexpr int64_t kRelativeLimit = int64_t(1) << 60;
}  // namespace

VideoTimeline::VideoTimeline(int reorderDepth)
    : depth_(std::clamp(reorderDepth, 0, kMaxReorderDepth)) {}

// Subtraction overflow saturates by sign: an anchor of -2^62 and a capture of 2^62 give
// +kRelativeLimit.
int64_t VideoTimeline::Relative(int64_t captureUs) const {
  int64_t rel = 0;
  if (__builtin_sub_overflow(captureUs, anchorCapture_, &rel))
    return captureUs > anchorCapture_ ? kRelativeLimit : -kRelativeLimit;
  return std::clamp(rel, -kRelativeLimit, kRelativeLimit);
}

void VideoTimeline::Start(int64_t captureUs) {
  if (started_) return;
  started_ = true;
  anchorCapture_ = captureUs;
  // With D = 2, anchorPts_ and maxPts_ both become 80000 and the window holds 0 and 40000.
  anchorPts_ = maxPts_ = depth_ * kDefaultPeriodUs;
  // Made-up decode times for the first D samples, one period apart from 0.
  for (int i = 0; i < depth_; ++i) window_.push_back(i * kDefaultPeriodUs);
  std::make_heap(window_.begin(), window_.end(), std::greater<>());
}

VideoTimeline::Stamp VideoTimeline::Next(int64_t captureUs) {
  Start(captureUs);
  Stamp stamp;
  const int64_t rel = Relative(captureUs);
  int64_t pts = anchorPts_ + rel;
  const bool crowded = std::any_of(window_.begin(), window_.end(), [pts](int64_t w) {
    return pts > w - kMinStepUs && pts < w + kMinStepUs;
  });
  if (pts > maxPts_ + kMaxStepUs || pts < lastDts_ + kMinStepUs || crowded) {
    stamp.discontinuity = true;
    stamp.jumpUs = pts - maxPts_;
    // Example: maxPts_ 80000, period 40000 and D 2 give a pts of 200000, and that stamp becomes
    // the new anchor.
    pts = maxPts_ + periodUs_ * (depth_ + 1);
    anchorCapture_ = captureUs;
    anchorPts_ = pts;
  }
  stamp.ptsUs = pts;
  maxPts_ = std::max(maxPts_, stamp.ptsUs);
  window_.push_back(stamp.ptsUs);
  std::push_heap(window_.begin(), window_.end(), std::greater<>());
  std::pop_heap(window_.begin(), window_.end(), std::greater<>());
  stamp.dtsUs = window_.back();
  window_.pop_back();
  // Decode times advance one frame period per sample; the made-up ones do not count.
  if (++samples_ > depth_ + 1)
    periodUs_ = std::clamp<int64_t>(stamp.dtsUs - lastDts_, kMinStepUs, 1'000'000);
  lastDts_ = stamp.dtsUs;
  return stamp;
}

int64_t VideoTimeline::Map(int64_t captureUs) const {
  if (!started_) return 0;
  return std::clamp(anchorPts_ + Relative(captureUs), int64_t(0), maxPts_ + kMaxStepUs);
}

}  // namespace videolib
