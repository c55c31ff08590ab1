#pragma once
// Keeps the C library's memory pools from holding on to what the video
// pipeline has freed.  Sixteen cameras allocate and free picture-sized blocks
// on many threads; left alone, glibc gives each thread its own pool and keeps
// freed pages mapped, so the resident size creeps up over hours although the
// live heap stays flat.
//
// Threads: construct and destroy on the main thread; the trimming runs on a
// thread of its own, so the user-interface thread never waits for it.
#include <thread>

class MemoryPools {
 public:
  MemoryPools();   // caps the number of pools and starts the periodic trim
  ~MemoryPools();  // stops the trim thread (it wakes at once)
  MemoryPools(const MemoryPools&) = delete;
  MemoryPools& operator=(const MemoryPools&) = delete;

 private:
  std::jthread trimmer_;
};
