/*
 * A helper thread calls malloc_trim every kPeriod until the destructor sets stop_ and wakes it.
 */
#include "app/MemoryTrimmer.h"
#include "util/ThreadSignalStack.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

MemoryTrimmer::MemoryTrimmer() {
#if defined(__GLIBC__)
  // hardware_concurrency may return 0, and max keeps the cap at one or more.
  mallopt(M_ARENA_MAX, int(std::max(1u, std::thread::hardware_concurrency())));
  thread_ = std::thread([this] {
    ThreadSignalStack signalStack;
    Run();
  });
#endif
}

MemoryTrimmer::~MemoryTrimmer() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MemoryTrimmer::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  // The predicate returns true once stop_ is set, which ends the loop. The lock is released during
  // the trim, so the destructor never waits for a trim to finish.
  while (!wake_.wait_for(guard, kPeriod, [this] { return stop_; })) {
    guard.unlock();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    guard.lock();
  }
}
