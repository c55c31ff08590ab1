#include "videolib/StreamClock.h"

#include <algorithm>
#include <climits>

namespace videolib {

namespace {
// Differences of hostile stamps saturate instead of overflowing.
int64_t Minus(int64_t a, int64_t b) {
  int64_t d = 0;
  if (__builtin_sub_overflow(a, b, &d)) return a > b ? INT64_MAX / 4 : INT64_MIN / 4;
  return std::clamp(d, INT64_MIN / 4, INT64_MAX / 4);
}
}  // namespace

void StreamClock::GiveUp(const char* why) {
  if (arrival_) return;
  arrival_ = true;
  notice_ = why;
  behindUs_ = 0;
}

std::string StreamClock::TakeNotice() { return std::move(notice_); }

void StreamClock::Anchor(int64_t streamUs, int64_t wallUs) {
  if (anchored_ && ++anchors_ >= kMaxAnchors) {
    GiveUp("its time stamps keep running far from the wall clock");
    return;
  }
  anchored_ = true;
  anchorWallUs_ = wallUs;
  anchorStreamUs_ = streamUs;
  // Delays measured against the old anchor say nothing about the new one.
  newestBucket_ = -1;
  behindUs_ = 0;
}

int64_t StreamClock::Arrival(bool video, int64_t wallUs) {
  if (!video) return wallUs;
  const int64_t spread = lastVideoUs_ + kBurstStepUs;
  lastVideoUs_ = spread > wallUs && spread - wallUs <= kMaxSpreadUs ? spread : wallUs;
  return lastVideoUs_;
}

int64_t StreamClock::Capture(bool hasStamp, int64_t streamUs, bool video, int64_t wallUs) {
  if (arrival_) return Arrival(video, wallUs);
  if (!hasStamp) {
    if (!video) return wallUs;
    // The first picture often comes without one (the demuxer's parser has
    // not seen a stamp yet): its arrival is the best guess.
    return lastVideoUs_ = sawVideo_ || lastVideoUs_ ? lastVideoUs_ + kUnstampedStepUs : wallUs;
  }
  bool newest = false;
  if (video) {
    if (!sawVideo_ || streamUs > newestStreamUs_) {
      sawVideo_ = newest = true;
      newestStreamUs_ = streamUs;
      advancedWallUs_ = wallUs;
      stalledPictures_ = 0;
    } else if (++stalledPictures_ >= kStallPictures && wallUs - advancedWallUs_ >= kStallUs) {
      GiveUp("its time stamps do not advance");
      return Arrival(video, wallUs);
    }
  }
  int64_t capture = anchorWallUs_ + Minus(streamUs, anchorStreamUs_);
  if (!anchored_ || Minus(capture, wallUs) > kMaxSlipUs || Minus(wallUs, capture) > kMaxSlipUs) {
    Anchor(streamUs, wallUs);
    if (arrival_) return Arrival(video, wallUs);
    capture = wallUs;
  }
  if (video) {
    lastVideoUs_ = capture;
    if (newest) Settle(wallUs - capture, wallUs);
  }
  return capture;
}

void StreamClock::Settle(int64_t delayUs, int64_t wallUs) {
  const int64_t bucket = wallUs / kBucketUs;
  if (newestBucket_ < 0 || bucket - newestBucket_ >= kWindowBuckets) {
    std::fill(std::begin(least_), std::end(least_), INT64_MAX);
    newestBucket_ = bucket;
  }
  // Seconds without a newest picture keep no delay of their own.
  for (; newestBucket_ < bucket; ++newestBucket_)
    least_[(newestBucket_ + 1) % kWindowBuckets] = INT64_MAX;
  int64_t& here = least_[newestBucket_ % kWindowBuckets];
  here = std::min(here, delayUs);
  const int64_t settled = *std::min_element(std::begin(least_), std::end(least_));
  behindUs_ = std::max<int64_t>(0, delayUs - settled);
}

}  // namespace videolib
