#include "app/MemoryPools.h"

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Enough pools that the decoding threads rarely queue for one on two to
// sixteen cores, few enough that freed blocks get reused across threads.
constexpr int kMaxPools = 4;
constexpr auto kTrimPeriod = std::chrono::seconds(60);

}  // namespace

MemoryPools::MemoryPools() {
  mallopt(M_ARENA_MAX, kMaxPools);
  trimmer_ = std::jthread([](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    while (!stop.stop_requested()) {
      wake.wait_for(lock, stop, kTrimPeriod, [] { return false; });  // wakes early on stop
      if (!stop.stop_requested()) malloc_trim(0);
    }
  });
}

MemoryPools::~MemoryPools() = default;  // jthread asks the trimmer to stop and joins it
