#pragma once
// Runs one recording: a bounded queue in front of a RecordSink, drained by a
// low-priority thread of its own so a slow disk never holds up decoding.
// When the queue is full the recorder drops the rest of the current group of
// pictures and every following unit until the next key frame that fits, with
// one log line per drop; memory never grows beyond the bound.
// Push may be called from one producer thread; Stop from any thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "videolib/RecordSink.h"

namespace videolib {

class Recorder {
 public:
  static constexpr size_t kDefaultMaxBytes = 12u << 20;

  Recorder(std::unique_ptr<RecordSink> sink, size_t maxBytes = kDefaultMaxBytes);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void Push(const MediaUnitPtr& unit);
  // Writes what is queued, closes the sink and joins the thread.
  void Stop();
  bool Failed() const;
  int64_t DroppedVideoUnits() const;

 private:
  void Run();

  std::unique_ptr<RecordSink> sink_;  // used by the writer thread only
  const size_t maxBytes_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<MediaUnitPtr> queue_;  // protected by lock_
  size_t queuedBytes_ = 0;          // protected by lock_
  bool dropping_ = false;           // protected by lock_: waiting for a key frame after a drop
  bool stopping_ = false;           // protected by lock_
  bool failed_ = false;             // protected by lock_
  int64_t dropped_ = 0;             // protected by lock_
  std::thread thread_;
};

}  // namespace videolib
