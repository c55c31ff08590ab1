#pragma once
// The grid worker thread: one message loop that carries out, one at a time,
// every request that changes which camera a pane shows and what a camera is
// doing.  Its id lives in one process-wide variable that every poster reads;
// while it is 0 (no worker, or the worker has ended) posts are lost.
#include <cstdint>
#include <memory>

#include "util/MessageThread.h"

class IGridModel;
class GridWorkerActions;
struct ProcessState;

// Posts to the running grid worker; false when none runs.  Any thread.
bool PostToGridWorker(unsigned int message, uintptr_t wParam, intptr_t lParam);
unsigned long GridWorkerThreadId();

class GridWorker {
 public:
  // state: once the user chose to leave, the loop ends after the message at
  // hand.  Both outlive the worker.
  GridWorker(IGridModel& model, const ProcessState& state);
  ~GridWorker();  // Stop()
  GridWorker(const GridWorker&) = delete;
  GridWorker& operator=(const GridWorker&) = delete;

  void Start();
  // Posts the quit message and waits for the loop to end.  Must not be
  // called from the worker thread.
  void Stop();
  bool Running() const { return thread_.Running(); }
  bool Post(unsigned int message, uintptr_t wParam, intptr_t lParam);
  unsigned long Id() const { return thread_.Id(); }

 private:
  bool Handle(const ThreadMessage& message);

  const ProcessState& state_;
  std::unique_ptr<GridWorkerActions> actions_;
  CMessageThread thread_;
  unsigned long startedId_ = 0;  // owner's thread only
};
