#pragma once
// Gives the memory the C library keeps free back to the system, twice a
// minute, on a thread of its own.
//
// Why: with every camera live and recording, blocks are made on one thread and
// freed on another (pictures, units, each recording file's encoder and muxer),
// and the C library's per-thread heaps keep what was freed inside them for
// reuse.  Half an hour of sixteen recording cameras left some 25 MB free but
// resident that way; a trim gives back the whole free pages among it.
//
// Threads: made and destroyed on the main thread, outside the event loop (its
// destructor wakes the trimming thread and joins it).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class MemoryTrimmer {
 public:
  MemoryTrimmer();
  ~MemoryTrimmer();
  MemoryTrimmer(const MemoryTrimmer&) = delete;
  MemoryTrimmer& operator=(const MemoryTrimmer&) = delete;

 private:
  void Run();

  static constexpr std::chrono::seconds kPeriod{30};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;  // protected by lock_
  std::thread thread_;
};
