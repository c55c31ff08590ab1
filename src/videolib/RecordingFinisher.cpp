/*
 * Hands recorders to one background thread, which stops them one at a time in the order they were
 * added and calls done after each announced one. Add and Start create that thread when none is
 * running. Shutdown and FinishInBackground set quit_, so Run returns once the queue is empty. Idle
 * reports whether Run has returned or is about to.
 */
#include "videolib/RecordingFinisher.h"
#include "util/ThreadSignalStack.h"

namespace videolib {

RecordingFinisher::RecordingFinisher(Done done) : done_(std::move(done)) {}

RecordingFinisher::~RecordingFinisher() { Shutdown(); }

void RecordingFinisher::Add(std::unique_ptr<Recorder> recorder, bool announce) {
  if (!recorder) return;
  recorder->Finish();  // the writer starts on its last stretch now, not when its turn comes
  std::lock_guard<std::mutex> guard(lock_);
  jobs_.push_back(Job{std::move(recorder), announce});
  StartLocked();
  wake_.notify_one();
}

void RecordingFinisher::Start() {
  std::lock_guard<std::mutex> guard(lock_);
  StartLocked();
}

void RecordingFinisher::StartLocked() {
  // A new Add or Start withdraws an earlier quit request, so a running thread goes on waiting for
  // jobs instead of ending.
  quit_ = false;
  if (thread_.joinable()) return;
  ended_ = false;
  thread_ = std::thread([this] {
    ThreadSignalStack signalStack;
    Run();
  });
}

void RecordingFinisher::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return quit_ || !jobs_.empty(); });
    if (jobs_.empty()) {  // quit_ with nothing left
      ended_ = true;
      return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released while the recorder stops and done runs, so an Add from another thread
    // is never held up by a slow disk or by done itself.
    guard.unlock();
    job.recorder->Stop();
    job.recorder.reset();
    if (job.announce && done_) done_();
    guard.lock();
  }
}

void RecordingFinisher::Shutdown() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
    thread = std::move(thread_);
  }
  wake_.notify_one();
  if (thread.joinable()) thread.join();
}

void RecordingFinisher::FinishInBackground() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  wake_.notify_one();
}

bool RecordingFinisher::Idle() {
  std::lock_guard<std::mutex> guard(lock_);
  return !thread_.joinable() || ended_;
}

}  // namespace videolib
