/*
 * Runs the grid worker's message loop and publishes its thread id in workerThreadId, which
 * PostToGridWorker reads from any thread. Start publishes the id only when the thread really
 * started. Each message goes to GridWorkerActions, and the loop ends when that returns false or
 * the user has chosen to leave; the shared id is then cleared. Stop posts WM_GRID_QUIT, joins the
 * thread, and clears the id only if it still holds this worker's own.
 */
#include "liveview/GridWorker.h"

#include <atomic>

#include "liveview/GridWorkerActions.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"

namespace {
std::atomic<unsigned long> workerThreadId{0};
}  // namespace

// The id is read once, so the zero check and the post see the same value; 0 means no worker, and
// the result is false.
bool PostToGridWorker(unsigned int message, uintptr_t wParam, intptr_t lParam) {
  const unsigned long id = workerThreadId;
  return id != 0 && PostThreadMessageTo(id, ThreadMessage{message, wParam, lParam, {}});
}

unsigned long GridWorkerThreadId() { return workerThreadId; }

GridWorker::GridWorker(IGridModel& model, const ProcessState& state)
    : state_(state), actions_(std::make_unique<GridWorkerActions>(model)) {}

GridWorker::~GridWorker() { Stop(); }

void GridWorker::Start() {
  if (thread_.Start([this](const ThreadMessage& m) { return Handle(m); })) {
    startedId_ = thread_.Id();
    workerThreadId = startedId_;
  }
}

void GridWorker::Stop() {
  if (thread_.Running()) thread_.Post(ThreadMessage{WM_GRID_QUIT, 0, 0, {}});
  thread_.Join();
  unsigned long mine = startedId_;
  // The compare-exchange clears the shared id only while it is still this worker's, so stopping an
  // old worker never clears the id of a newer worker that has since started.
  if (mine != 0) workerThreadId.compare_exchange_strong(mine, 0);
  startedId_ = 0;
}

bool GridWorker::Post(unsigned int message, uintptr_t wParam, intptr_t lParam) {
  return thread_.Post(ThreadMessage{message, wParam, lParam, {}});
}

bool GridWorker::Handle(const ThreadMessage& m) {
  const bool goOn = actions_->Handle(m.message, m.wParam, m.lParam);
  // The user chose to leave: the loop ends and posts are lost from now on.
  if (!goOn || state_.loginState == LoginLeave) {
    workerThreadId = 0;
    return false;
  }
  return true;
}
