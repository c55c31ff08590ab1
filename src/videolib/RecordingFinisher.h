#pragma once
// Finishes recordings off the caller's thread: a stopped recording may still
// have up to 12 MB queued for the disk, and the caller is often the
// user-interface thread.  Add asks the recorder to finish and returns at
// once; the finisher's own thread waits for recorders in the order they were
// added and, for those added with `announce`, calls `done` once that file and
// every file added before it are complete.  So "the recording ended" is said
// only when its files (including those cut earlier for a size change) play
// to the end.
//
// Threads: Add from any thread (also under the camera's media lock: it takes
// only its own lock).  `done` runs on the finisher thread with no lock held.
// Shutdown (and the destructor) waits for everything added;
// FinishInBackground lets the thread end by itself instead, and Idle tells
// when it has (a released camera's finisher, ReleasedRecordings.h).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "videolib/Recorder.h"

namespace videolib {

class RecordingFinisher {
 public:
  using Done = std::function<void()>;

  explicit RecordingFinisher(Done done);
  ~RecordingFinisher();
  RecordingFinisher(const RecordingFinisher&) = delete;
  RecordingFinisher& operator=(const RecordingFinisher&) = delete;

  // Starts the thread now, when a recording starts, rather than at its first
  // file cut: the process then has all its threads from the start.
  void Start();
  void Add(std::unique_ptr<Recorder> recorder, bool announce);
  // Waits until every recorder added is finished and announced, then ends the thread.
  void Shutdown();
  // The thread ends by itself once every recorder added is finished and
  // announced; returns at once.  Nothing may be added afterwards.
  void FinishInBackground();
  // Nothing is left to finish and the thread (if any) is ending: Shutdown
  // returns at once.
  bool Idle();

 private:
  void Run();
  void StartLocked();

  const Done done_;
  std::mutex lock_;
  std::condition_variable wake_;
  struct Job {
    std::unique_ptr<Recorder> recorder;
    bool announce = false;
  };
  std::deque<Job> jobs_;  // protected by lock_
  bool quit_ = false;     // protected by lock_
  bool ended_ = false;    // protected by lock_: Run has returned or is returning
  std::thread thread_;    // started by Start or the first Add; protected by lock_
};

}  // namespace videolib
