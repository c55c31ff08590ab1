#include "liveview/PaneRecording.h"

#include <chrono>

#include "camera/CMyCamera.h"
#include "liveview/PaneRules.h"
#include "platform/ShellActions.h"
#include "state/ProcessState.h"

namespace {
// After the disk failed a recording, all-day recording tries again after this.
constexpr int64_t kAllDayRetryAfterErrorMs = 60000;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

PaneRecording::PaneRecording(std::function<void(bool)> changed, ShellActions* shell, const ProcessState& state)
    : changed_(std::move(changed)), shell_(shell), state_(state) {}

int PaneRecording::Start(CMyCamera* camera) {
  if (!camera || camera->recording) return -1;
  const std::string folder = state_.saveVideoPath.Get();
  const int result = camera->StartRecordingForMP4(folder);
  if (result == RECORD_STARTED) {
    camera->recording = 1;
    camera->recordSeconds = 0;
    changed_(true);
  } else if (result != RECORD_REFUSED) {
    camera->recording = 0;
    camera->recordSeconds = 0;
    allDayHoldUntilMs_ = SteadyMs() + kAllDayRetryAfterErrorMs;  // e.g. the disk is nearly full
  }
  return result == RECORD_STARTED ? 1 : result == RECORD_REFUSED ? 2 : 0;
}

int PaneRecording::Stop(CMyCamera* camera) {
  if (!camera || !camera->recording) return -1;
  // Returns at once: the library finishes the file on its own thread.
  apiCameraStopRecording(camera->cameraHandle);
  camera->recording = 0;
  camera->recordSeconds = 0;
  // All-day recording cuts files on its own; nobody asked to see them.
  if (!state_.autoRecordVideo && shell_) shell_->OpenFolder(state_.saveVideoPath.Get());
  changed_(false);
  return 0;
}

void PaneRecording::StoppedByError(CMyCamera* camera) {
  allDayHoldUntilMs_ = SteadyMs() + kAllDayRetryAfterErrorMs;
  if (!camera || !camera->recording) return;
  camera->recording = 0;
  camera->recordSeconds = 0;
  changed_(false);
}

void PaneRecording::Tick(CMyCamera* camera, bool showsPictures) {
  if (!camera) return;
  const bool allDay = state_.autoRecordVideo != 0;
  if (AllDaySegmentEnded(allDay, camera->recording != 0, camera->recordSeconds)) {
    Stop(camera);  // the next tick starts the next file
  } else if (allDay && showsPictures && !camera->recording && SteadyMs() >= allDayHoldUntilMs_) {
    Start(camera);
  }
}
