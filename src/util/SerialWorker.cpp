/*
 * Runs queued jobs in order on one thread started with the first job. Flush waits on idle_, which
 * Loop signals when the queue empties after a job.
 */
#include "util/SerialWorker.h"
#include "util/ThreadSignalStack.h"

#include <utility>

SerialWorker::~SerialWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::Run(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  // The thread is started under the lock, so two first calls cannot both start one.
  if (!thread_.joinable()) thread_ = std::thread([this] {
    ThreadSignalStack signalStack;
    Loop();
  });
  wake_.notify_one();
}

void SerialWorker::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything queued has run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // busy_ keeps Flush waiting while the last job runs, even though the queue already looks
    // empty.
    busy_ = true;
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}
