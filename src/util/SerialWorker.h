#pragma once
// One thread that runs jobs one at a time in the order they were queued:
// for work that must leave the calling thread (a database commit waits for
// the disk) but must keep its order.  The thread starts with the first job.
//
// Threads: Run and Flush from any thread but the worker's own; the
// destructor runs what is queued, then joins (its owner's thread).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SerialWorker {
 public:
  SerialWorker() = default;
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;
  ~SerialWorker();

  void Run(std::function<void()> job);
  // Waits until every job queued before the call has run.
  void Flush();

 private:
  void Loop();

  std::mutex mutex_;  // guards jobs_, busy_, stopping_, thread_
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
