#pragma once
// A switch that holds threads up: while it is on, every WaitWhileStalled
// waits until Resume.  Tests put it under a disk (a write, a flush) to hold
// that disk still while they look at what else gets through.
//
// Threads: any.
#include <condition_variable>
#include <mutex>

class StallSwitch {
 public:
  ~StallSwitch() { Resume(); }

  void Stall() {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_ = true;
  }
  void Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_ = false;
    resumed_.notify_all();
  }
  void WaitWhileStalled() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    resumed_.wait(lock, [this] { return !stalled_; });
    --waiting_;
  }
  // Threads held up right now.
  int Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool stalled_ = false;
  int waiting_ = 0;
};
