#pragma once
// Waiting for a condition in a test: poll it until it holds or the limit has
// passed.  The limits are generous because a loaded two-core machine decides
// how long things take; a test never reads speed into how soon it returns.
//
// Threads: the calling thread only; the condition runs there.
#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultWaitLimit = 60s;

// True as soon as condition() holds; false when it still does not after
// `limit` (it is asked once more after the limit has passed).
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = kDefaultWaitLimit,
                      std::chrono::milliseconds poll = 20ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace test_support

using test_support::WaitUntil;
using namespace std::chrono_literals;
