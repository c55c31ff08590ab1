#pragma once
// Keeps the memory the C library holds free small: it allows no more heaps
// than the machine has cores, and gives the free pages back to the system
// twice a minute, on a thread of its own.
//
// Why: with every camera live and recording, blocks are made on one thread and
// freed on another (units, each recording file's encoder and muxer),
// and the C library's heaps keep what was freed inside them for reuse.  By
// default it makes up to eight heaps per core, and the ninety-odd threads of a
// full grid spread over all of them, each with free space of its own: half an
// hour of sixteen recording cameras left some 25 MB free but resident that
// way.  Only as many threads as there are cores run at once, so more heaps than
// cores buy little; a trim gives back the whole free pages that remain.
//
// Threads: made on the main thread before any other thread (the cap holds for
// heaps made after it), destroyed there outside the event loop (its destructor
// wakes the trimming thread and joins it).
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
