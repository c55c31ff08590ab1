/*
 * Moves a recording's units from any thread, through a queue bounded by bytes, to one thread of
 * its own that writes them into a RecordSink. Past the byte budget it drops video until a key
 * frame fits again. The first failed write stops the writing and empties the queue. Close then
 * runs, then the failed event with the sink's errno, then finished with the count of dropped video
 * units.
 */
#include "videolib/Recorder.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "util/Log.h"
#include "util/ThreadSignalStack.h"

namespace videolib {

namespace {
// Push adds and Run subtracts this same value for each unit, so queuedBytes_ returns to zero once
// the queue is empty.
size_t UnitBytes(const MediaUnit& unit) { return unit.Footprint() + 64; }

std::mutex gWrapLock;
RecordSinkWrap gWrap;  // guarded by gWrapLock
}  // namespace

void SetRecordSinkWrap(RecordSinkWrap wrap) {
  std::lock_guard<std::mutex> guard(gWrapLock);
  gWrap = std::move(wrap);
}

std::unique_ptr<RecordSink> WrapRecordSink(std::unique_ptr<RecordSink> sink) {
  RecordSinkWrap wrap;
  {
    std::lock_guard<std::mutex> guard(gWrapLock);
    // Copied under the lock and called outside it, so a wrap set meanwhile affects only later
    // calls.
    wrap = gWrap;
  }
  return wrap ? wrap(std::move(sink)) : std::move(sink);
}

Recorder::Recorder(std::unique_ptr<RecordSink> sink, size_t maxBytes, RecorderEvents events)
    : sink_(std::move(sink)),
      maxBytes_(maxBytes),
      events_(std::move(events)),
      thread_([this] {
        ThreadSignalStack signalStack;
        Run();
      }) {}

Recorder::~Recorder() { Stop(); }

void Recorder::Push(const MediaUnitPtr& unit) {
  if (!unit) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (stopping_ || failed_) return;
  const bool video = unit->kind == MediaUnit::Video;
  const size_t size = UnitBytes(*unit);
  if (dropping_) {
    // While dropping, audio is discarded too but not counted. Only a key frame that fits ends it:
    // with maxBytes_ 1 MB and 0.9 MB queued, a 0.2 MB key frame is still dropped.
    if (!(video && unit->keyFrame && queuedBytes_ + size <= maxBytes_)) {
      if (video) ++dropped_;
      return;
    }
    dropping_ = false;
  } else if (queuedBytes_ + size > maxBytes_) {
    // The unit that crosses the budget is itself dropped.
    dropping_ = true;
    if (video) ++dropped_;
    WriteLog("videolib: recording falls behind the disk; dropping video until the next key frame");
    return;
  }
  queue_.push_back(unit);
  queuedBytes_ += size;
  wake_.notify_one();
}

void Recorder::Run() {
  // The recording yields to decoding and painting when the machine is busy.
  setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
  std::unique_lock<std::mutex> guard(lock_);
  bool ok = true;
  for (;;) {
    wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    // A stop still drains what was queued before it.
    if (queue_.empty() && stopping_) break;
    MediaUnitPtr unit = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= UnitBytes(*unit);
    // The disk write runs unlocked, so Push never waits for the sink.
    guard.unlock();
    ok = sink_->Write(*unit);
    // Released before relocking, so the unit's memory is freed outside the lock.
    unit.reset();
    guard.lock();
    if (!ok) break;
  }
  if (!ok) {
    // Nothing more reaches the sink; Push ignores what comes.
    failed_ = stopping_ = true;
    queue_.clear();
    queuedBytes_ = 0;
  }
  const int64_t dropped = dropped_;
  guard.unlock();
  // Close runs after a failed write too.
  const bool closed = sink_->Close();
  if (!ok || !closed) {
    {
      std::lock_guard<std::mutex> failedGuard(lock_);
      failed_ = true;
    }
    if (events_.failed) events_.failed(sink_->ErrorCode());
  }
  if (events_.finished) events_.finished(dropped);
}

void Recorder::Finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
}

void Recorder::Stop() {
  Finish();
  if (thread_.joinable()) thread_.join();
}

bool Recorder::Failed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return failed_;
}

int64_t Recorder::DroppedVideoUnits() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dropped_;
}

}  // namespace videolib
