#pragma once
// Runs one recording: a bounded queue in front of a RecordSink, drained by a
// low-priority thread of its own so a slow disk never holds up decoding.
// When the queue is full the recorder drops the rest of the current group of
// pictures and every following unit until the next key frame that fits, with
// one log line per drop; memory never grows beyond the bound.
//
// A write error ends the recording by itself: the writer drops what is
// queued, closes the sink and tells the owner through the events (failed,
// then finished).  Finish asks for the same end after what is queued is
// written, without waiting; Stop waits for it.
//
// Threads: Push from one producer thread; Finish, Stop and the queries from
// any thread.  The events run on the writer thread with no lock of the
// recorder held; they must not destroy or Stop the recorder.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "videolib/RecordSink.h"

namespace videolib {

struct RecorderEvents {
  // At most once, when the sink fails: the errno behind it (ENOSPC, EIO, ...).
  std::function<void(int error)> failed;
  // Last of all, once the sink is closed: video units dropped for a slow disk.
  std::function<void(int64_t droppedVideoUnits)> finished;
};

class Recorder {
 public:
  static constexpr size_t kDefaultMaxBytes = 12u << 20;

  Recorder(std::unique_ptr<RecordSink> sink, size_t maxBytes = kDefaultMaxBytes,
           RecorderEvents events = {});
  ~Recorder();  // Stop()
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void Push(const MediaUnitPtr& unit);
  // Writes what is queued, then closes the sink and ends the thread; returns at once.
  void Finish();
  // Finish, then joins the thread.
  void Stop();
  bool Failed() const;
  int64_t DroppedVideoUnits() const;

 private:
  void Run();

  std::unique_ptr<RecordSink> sink_;  // used by the writer thread only
  const size_t maxBytes_;
  const RecorderEvents events_;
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
