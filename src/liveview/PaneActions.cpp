// CVideoWnd: what the pane's buttons and the worker's capture-all and
// record-all do.

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "controls/CSkinButton.h"
#include "liveview/CVideoWnd.h"
#include "liveview/GridWorker.h"
#include "liveview/WorkerMessages.h"
#include "platform/ShellActions.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "state/ProcessState.h"

namespace {
// How long, in milliseconds, the notice that all-day recording owns the record button stays on
// screen.
constexpr int kAllDayNoticeMs = 3000;
}  // namespace

// Returns 0 when the pane has no camera or the camera has no handle. Otherwise it returns 1
// whether or not the picture was written, and opens the save folder only after a successful write
// when a shell is present.
int CVideoWnd::Snapshot() {
  CMyCamera* camera = camera_;
  VELMOR_HANDLE h = camera ? camera->cameraHandle.load() : nullptr;
  if (!h) return 0;
  const std::string folder = state_.savePicPath.Get();
  if (camera->WriteSnapshot(folder) && shell_) shell_->OpenFolder(folder);
  return 1;
}

void CVideoWnd::PressCaptureButton() {
  // The picture is written on the grid worker, like capture-all.
  if (CMyCamera* camera = camera_)
    PostToGridWorker(WM_GRID_PANE_CAPTURE, 0, CCameraList::IdentityOf(camera));
}

// The recording state lives in recording_, and these methods hand it whatever camera the pane
// shows at the moment of the call.
int CVideoWnd::StartRecording() { return recording_.Start(camera_); }

int CVideoWnd::StopRecordingNow() { return recording_.Stop(camera_); }

void CVideoWnd::RecordingStoppedByError(int) { recording_.StoppedByError(camera_); }

void CVideoWnd::RecordingChanged(bool recording) {
  SetTipLater(kButtonRecord, recording ? TextId::kStopRecording : TextId::kStartRecording);
  ScheduleRepaint();
}

void CVideoWnd::RecordingTick() {
  std::shared_lock<std::shared_mutex> inUse(cameraUse_);
  CMyCamera* camera = camera_;
  // The tick is told whether a frame can be recorded now: the camera must be connected and the
  // sink must already hold a picture.
  recording_.Tick(camera, camera && camera->connected && sink_.HasPicture());
}

void CVideoWnd::PressCloseButton() {
  PostToGridWorker(WM_GRID_OPEN_CLOSE, static_cast<uintptr_t>(ActionClose),
                   CCameraList::IdentityOf(camera_));
}

void CVideoWnd::PressListenButton() {
  CMyCamera* camera = camera_;
  if (!camera) return;
  const bool listening = camera->listening;
  // The tip names what the next press will do. While the camera is listening, this press posts 0
  // (stop) and the tip becomes start-listening.
  SetTipLater(kButtonListen, listening ? TextId::kStartListening : TextId::kStopListening);
  PostToGridWorker(WM_GRID_LISTEN, listening ? 0 : 1, CCameraList::IdentityOf(camera));
}

void CVideoWnd::PressSpeakButton() {
  CMyCamera* camera = camera_;
  if (!camera) return;
  const bool speaking = camera->speaking;
  // This works like the listen button: speaking now means this press posts 0 (stop) and the tip
  // turns to start-speaking.
  SetTipLater(kButtonSpeak, speaking ? TextId::kStartSpeaking : TextId::kStopSpeaking);
  PostToGridWorker(WM_GRID_SPEAK, speaking ? 0 : 1, CCameraList::IdentityOf(camera));
  ScheduleRepaint();
}

void CVideoWnd::PressRecordButton() {
  // While automatic all-day recording is on, the button only shows the notice and posts nothing.
  if (state_.autoRecordVideo) {
    ShowHudText(TextId::kFullDayRecording, kAllDayNoticeMs);
    return;
  }
  CMyCamera* camera = camera_;
  if (!camera) return;
  // Starting opens the file, so both run on the grid worker, in the order pressed.
  PostToGridWorker(WM_GRID_PANE_RECORD, camera->recording ? 0 : 1, CCameraList::IdentityOf(camera));
}

void CVideoWnd::PressQualityButton() {
  CMyCamera* camera = camera_;
  // A press is dropped when QualityPressIgnored refuses it for the camera's model, for a hold
  // still active from an earlier press, or for a recording in progress.
  if (!camera || QualityPressIgnored(camera->modelIndex, qualityHold_.isActive(), camera->recording != 0))
    return;
  // Starting the hold here makes a second press during it fail the check above.
  qualityHold_.start();
  // From now on the pane's camera is the user's to switch, not the grid's.
  qualityPinned_ = true;
  int32_t quality;
  // The request flips the current quality. A camera with isHD > 0 asks for SD, and any other
  // value, including 0 or a negative one, asks for HD. qualityChoice_ and the tip record the
  // choice before the camera answers.
  if (camera->isHD > 0) {
    qualityChoice_ = 0;
    lastQualityTip_ = TextId::kQualitySd;
    Button(kButtonQuality)->setToolTip(QString::fromStdString(LoadText(TextId::kQualitySd)));
    quality = kQualitySD;
  } else {
    qualityChoice_ = 1;
    lastQualityTip_ = TextId::kQualityHd;
    Button(kButtonQuality)->setToolTip(QString::fromStdString(LoadText(TextId::kQualityHd)));
    quality = kQualityHD;
  }
  camera->SendSetStreamQualityReq(quality, kQualityTimeoutSeconds);
  update();
}

void CVideoWnd::ExchangePictureObject(CVideoWnd& other) {
  // Only the renderers are exchanged, and both panes repaint so each shows the other's picture at
  // once.
  renderer_->Exchange(*other.renderer_);
  RequestRepaint();
  other.RequestRepaint();
}
