#pragma once
// When a camera object tries its link again.  An outage starts with a try at
// once, then about one a second for its first 10 s (a camera that blinked is
// back within a second of returning), then the wait doubles from 2 s up to
// 30 s.  Every wait except the first carries ±20 % jitter, so that clients
// that lost the same link server at the same moment do not come back in step.
// A link that streamed video, or stayed up kStableLinkMs, counts as success
// and ends the outage; one that drops again without either continues it, so
// a camera that accepts and drops at once never makes the schedule start
// over.
//
// A camera away for an hour costs about 11 + 4 + 119 = 134 tries (one link
// server request each), against 3,600 at a steady one a second; see
// docs/architecture.md for the load model.
//
// Threads: none of its own; one owner (the camera's connection thread) calls
// it.  Times are monotonic milliseconds passed in, so tests drive it with a
// clock of their own.
#include <cstdint>
#include <functional>

namespace videolib {

class RetrySchedule {
 public:
  static constexpr int64_t kFastPhaseMs = 10000;  // about one try a second
  static constexpr int64_t kFastWaitMs = 1000;
  static constexpr int64_t kFirstBackOffMs = 2000;
  static constexpr int64_t kMaxWaitMs = 30000;
  static constexpr int kJitterPercent = 20;
  static constexpr int64_t kStableLinkMs = 10000;

  // jitter returns a value in [-1, 1]; the wait is scaled by 1 + 0.2 * it.
  explicit RetrySchedule(std::function<double()> jitter);

  // A connection try failed at nowMs: how long to wait before the next one.
  // The try that failed was the outage's first when none was running.
  int64_t AfterFailedTry(int64_t nowMs);
  // A link ended at nowMs; streamed: video arrived on it.  After a
  // successful link a new outage starts with a try at once (0); a link that
  // dropped young and silent continues the outage.
  int64_t AfterLinkEnded(int64_t nowMs, bool streamed);
  // A link came up at nowMs.
  void Connected(int64_t nowMs);
  // Whether an outage is running, and since when (for the bench's figures).
  bool InOutage() const { return inOutage_; }
  int64_t OutageStartMs() const { return outageStartMs_; }

 private:
  int64_t Wait(int64_t nowMs);  // the next wait of the running outage

  std::function<double()> jitter_;
  bool inOutage_ = false;
  int64_t outageStartMs_ = 0;
  int64_t backOffMs_ = 0;          // the last back-off wait before jitter; 0 in the fast phase
  bool linkUp_ = false;
  int64_t linkUpMs_ = 0;
};

// Jitter in [-1, 1] from a generator of its own, seeded per camera object.
std::function<double()> RandomJitter();

}  // namespace videolib
