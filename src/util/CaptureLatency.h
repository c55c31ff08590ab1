#pragma once
// Capture-to-now latency of a camera's pictures.  A camera stamps each
// capture with its own clock; set from the network as ours is, that clock
// agrees with our wall clock, so now - capture is the latency.  But cameras
// set their clocks while they run (a day's step when one learns its time
// zone, 1970 to now after a boot), and the plain difference then reads
// minus a day, or a day.
//
// The figure is now - capture - offset, the offset 0 at first (the camera's
// clock is taken as it is).  A figure more than kJumpUs away from the one
// before is a step of a clock (the camera's, or ours), as the recorder's time
// line judges it: for kSettleUs after it the figure is unknown while the
// smallest raw difference is measured, and the offset becomes that minus the
// smallest figure of the kSettleUs before the step, so the figure carries on
// from where it was.  After a step from a clock that gave no figure in range
// (one wrong from the start) the offset goes back to 0: there is nothing to
// carry on from.  A figure outside 0..kMaxLatencyUs is unknown: clock
// trouble, not latency.  No arithmetic on a hostile stamp can overflow.
//
// Threads: one owner (callers lock).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

class CaptureLatency {
 public:
  static constexpr int64_t kJumpUs = 3'000'000;
  static constexpr int64_t kSettleUs = 1'000'000;
  static constexpr int64_t kMaxLatencyUs = 60'000'000;

  // captureUs: the camera's stamp (µs since 1970 by its clock); nowUs: our wall
  // clock; monotonicUs: a clock that never steps, for the measuring windows.
  std::optional<int64_t> Sample(int64_t captureUs, int64_t nowUs, int64_t monotonicUs) {
    const int64_t raw = Difference(nowUs, captureUs);
    if (measuring_) {
      minRawAfter_ = std::min(minRawAfter_, raw);
      if (monotonicUs - measureStartUs_ < kSettleUs) return std::nullopt;
      measuring_ = false;
      // The figures before the step stay a valid baseline: the new offset
      // carries them on (and without any, the offset starts from 0 again).
      offsetUs_ = baselineUs_ == kNone ? 0 : Difference(minRawAfter_, baselineUs_);
    }
    const int64_t figure = Difference(raw, offsetUs_);
    if (haveLast_ && Magnitude(Difference(figure, lastUs_)) > kJumpUs) {
      measuring_ = true;
      measureStartUs_ = monotonicUs;
      minRawAfter_ = raw;
      baselineUs_ = std::min(minNowUs_, minBeforeUs_);
      haveLast_ = false;
      return std::nullopt;
    }
    haveLast_ = true;
    lastUs_ = figure;
    if (figure < 0 || figure > kMaxLatencyUs) return std::nullopt;
    if (minNowUs_ == kNone || monotonicUs - windowStartUs_ >= kSettleUs) {
      minBeforeUs_ = minNowUs_;
      minNowUs_ = figure;
      windowStartUs_ = monotonicUs;
    } else {
      minNowUs_ = std::min(minNowUs_, figure);
    }
    return figure;
  }

 private:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

  static int64_t Difference(int64_t a, int64_t b) {
    int64_t d = 0;
    if (!__builtin_sub_overflow(a, b, &d)) return d;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  static int64_t Magnitude(int64_t v) { return v == std::numeric_limits<int64_t>::min() ? kNone : std::abs(v); }

  int64_t offsetUs_ = 0;
  bool haveLast_ = false;
  int64_t lastUs_ = 0;
  // Smallest figures in range: of the window running and of the one before.
  int64_t windowStartUs_ = 0;
  int64_t minNowUs_ = kNone, minBeforeUs_ = kNone;
  // After a step: since when, the smallest raw difference, and the figure to carry on from.
  bool measuring_ = false;
  int64_t measureStartUs_ = 0;
  int64_t minRawAfter_ = 0;
  int64_t baselineUs_ = kNone;
};
