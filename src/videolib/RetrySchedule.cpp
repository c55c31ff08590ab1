/*
 * Computes retry waits from millisecond times the caller passes in. AfterFailedTry and
 * AfterLinkEnded open or continue an outage, and Connected records when a link came up. Wait picks
 * either the fast wait or the doubling back-off, then applies jitter.
 */
#include "videolib/RetrySchedule.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace videolib {

RetrySchedule::RetrySchedule(std::function<double()> jitter) : jitter_(std::move(jitter)) {}

int64_t RetrySchedule::Wait(int64_t nowMs) {
  int64_t nominal;
  if (nowMs - outageStartMs_ < kFastPhaseMs) {
    nominal = kFastWaitMs;
  } else {
    // Doubles from 2000: 4000, 8000, 16000, then min(32000, 30000) = 30000 for every later wait.
    backOffMs_ = backOffMs_ == 0 ? kFirstBackOffMs : std::min(backOffMs_ * 2, kMaxWaitMs);
    nominal = backOffMs_;
  }
  const double j = jitter_ ? std::clamp(jitter_(), -1.0, 1.0) : 0.0;
  // Example: nominal 30000 with jitter 0.5 gives 30000 × (1 + 0.5 × 20 / 100) = 33000.
  return int64_t(std::llround(double(nominal) * (1.0 + j * kJitterPercent / 100.0)));
}

int64_t RetrySchedule::AfterFailedTry(int64_t nowMs) {
  if (!inOutage_) {
    inOutage_ = true;
    outageStartMs_ = nowMs;
    backOffMs_ = 0;
  }
  return Wait(nowMs);
}

int64_t RetrySchedule::AfterLinkEnded(int64_t nowMs, bool streamed) {
  // A link counts as a success only if it was up and either streamed or lasted kStableLinkMs.
  const bool stable = linkUp_ && (streamed || nowMs - linkUpMs_ >= kStableLinkMs);
  linkUp_ = false;
  if (inOutage_ && !stable) return Wait(nowMs);
  inOutage_ = true;
  outageStartMs_ = nowMs;
  backOffMs_ = 0;
  return 0;
}

void RetrySchedule::Connected(int64_t nowMs) {
  linkUp_ = true;
  linkUpMs_ = nowMs;
}

std::function<double()> RandomJitter() {
  auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
  return [engine] { return std::uniform_real_distribution<double>(-1.0, 1.0)(*engine); };
}

}  // namespace videolib
