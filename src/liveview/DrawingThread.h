#pragma once
// A pane's drawing thread: runs one job whenever it is asked to redraw, and
// sleeps on a condition variable in between (no polling).  Requests
// coalesce: however many arrive while the job runs, it runs once more
// afterwards, never once per request, so a burst of pictures costs one
// preparation of the newest.  A pane runs it only while it shows a camera;
// it can be started again after a stop.
//
// Threads: Request from any thread; Start and Stop from the owner's thread
// (never from the job itself).
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DrawingThread {
 public:
  using Job = std::function<void()>;
  DrawingThread() = default;
  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;
  ~DrawingThread() { Stop(); }

  void Start(Job job);
  // False when the thread does not run (the request is dropped).
  bool Request();
  // Ends the thread after the job that runs; waits for it to end.
  void Stop();
  bool Running() const;

 private:
  void Run();

  mutable std::mutex mutex_;  // guards requested_, running_
  std::condition_variable wake_;
  bool requested_ = false;
  bool running_ = false;
  Job job_;             // written before the thread starts
  std::thread thread_;  // started and joined by the owner
};
