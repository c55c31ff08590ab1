#pragma once
// Monotonic microseconds, the one time base for receipt and latency figures.
#include <chrono>
#include <cstdint>

namespace videolib {
inline int64_t MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace videolib
