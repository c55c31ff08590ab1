#pragma once
// An alternate signal stack for the calling thread while the object lives.
// A fatal-signal handler installed with SA_ONSTACK then still runs when the
// thread has run out of its own stack (a runaway recursion), so the crash is
// reported instead of the process vanishing.  Each thread needs its own: the
// kernel keeps the setting per thread, and a new thread starts without one.
//
// Create it first thing in a thread body, as a local, and let it go last:
//   std::thread([this] { ThreadSignalStack signalStack; Run(); });
//
// Threads: one object per thread, made and destroyed on that thread.
#include <cstddef>

class ThreadSignalStack {
 public:
  // Room for the crash report (backtrace included); pages are only touched
  // when a signal is actually handled there.
  static constexpr size_t kSize = 128 * 1024;

  ThreadSignalStack();
  ~ThreadSignalStack();  // the thread's earlier setting comes back
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

  // False when the memory or the setting could not be had (the thread runs
  // on, without the protection).
  bool Active() const { return mapping_ != nullptr; }

 private:
  void* mapping_ = nullptr;  // a guard page, then kSize of stack
  size_t mappingSize_ = 0;
  bool hadPrevious_ = false;
  void* previousBase_ = nullptr;
  size_t previousSize_ = 0;
  int previousFlags_ = 0;
};
