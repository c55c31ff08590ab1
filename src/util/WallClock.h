#pragma once
// The wall clock in microseconds since 1970 UTC: the time base cameras stamp
// their captures with, so the one to compare a capture time against.  For
// intervals and deadlines use a monotonic clock instead; this one jumps.
//
// Threads: any thread.
#include <chrono>
#include <cstdint>

inline int64_t WallClockUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
