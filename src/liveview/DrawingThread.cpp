/*
 * Runs a job on its own thread whenever asked. Start sets the job and spawns Run under a
 * ThreadSignalStack. Request sets a flag and wakes the thread. Run clears the flag and runs the
 * job outside the lock. Stop clears running_, wakes the thread and joins it.
 */
#include "liveview/DrawingThread.h"
#include "util/ThreadSignalStack.h"

void DrawingThread::Start(Job job) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second Start while running is ignored and keeps the first job.
  if (running_) return;
  job_ = std::move(job);
  running_ = true;
  requested_ = false;
  thread_ = std::thread([this] {
    ThreadSignalStack signalStack;
    Run();
  });
}

bool DrawingThread::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return false;
    // A request is already pending, so no second wake is needed.
    if (requested_) return true;
    requested_ = true;
  }
  wake_.notify_one();
  return true;
}

void DrawingThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool DrawingThread::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void DrawingThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || !running_; });
    if (!running_) return;
    requested_ = false;
    // Unlocked while the job runs, so a Request meanwhile sets the flag again and causes exactly
    // one more run.
    lock.unlock();
    job_();
    lock.lock();
  }
}
