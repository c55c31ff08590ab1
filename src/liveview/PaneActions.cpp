// CVideoWnd: library callbacks, the picture pump, and what the pane's
// buttons and the worker's capture-all and record-all do.
#include <chrono>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/IoCtrlRequests.h"
#include "controls/CSkinButton.h"
#include "liveview/CVideoWnd.h"
#include "liveview/GridWorker.h"
#include "liveview/WorkerMessages.h"
#include "platform/ShellActions.h"
#include "strings/StringTable.h"
#include "util/AppState.h"
#include "util/Hud.h"

namespace {
constexpr int kAllDayNoticeText = 134;
constexpr int kAllDayNoticeMs = 3000;
constexpr int kQualityTimeoutSeconds = 8;
// After the disk failed a recording, all-day recording tries again after this.
constexpr int64_t kAllDayRetryAfterErrorMs = 60000;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

CVideoWnd* CVideoWnd::FromUser(void* user) {
  return user ? static_cast<CVideoWnd*>(static_cast<ICameraPane*>(user)) : nullptr;
}

PaneCallbacks CVideoWnd::Callbacks() const {
  PaneCallbacks callbacks;
  callbacks.videoPicture = &CVideoWnd::OnPicture;
  callbacks.videoFrameInfo = &CVideoWnd::OnFrameInfo;
  return callbacks;
}

void CVideoWnd::OnPicture(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height, void* user) {
  CVideoWnd* pane = FromUser(user);
  if (!h || !pane) return;
  CMyCamera* camera = pane->camera_;
  if (!camera) return;
  camera->pictureWidth = width;
  camera->pictureHeight = height;
  int64_t captureUs = 0;
  if (apiCameraGetPictureTiming(h, &captureUs, nullptr)) pane->pushedCaptureUs_ = captureUs;
  apiVideoPicturePushData(pane->picture_, pixels, width, height);
  // An all-day recording is started by the drawing thread this wakes: the
  // library holds its callback lock here, and starting a recording reports
  // through that same lock.
  pane->drawing_.Request();
}

void CVideoWnd::OnFrameInfo(VELMOR_HANDLE h, int, int height, int, int videoBits, int audioBits, int,
                            int, int, void* user) {
  CVideoWnd* pane = FromUser(user);
  if (!h || !pane) return;
  CMyCamera* camera = pane->camera_;
  if (!camera) return;
  camera->isHD = height >= 720 ? 1 : 0;
  camera->bitRate1 = videoBits;
  camera->bitRate2 = audioBits;
  VelmorDeviceInfo device{};
  if (apiCameraGetDeviceInfo(h, &device)) {
    camera->networkType = device.networkType;
    camera->batteryLevel = device.battery;
    camera->firmwareVersion = device.firmwareVersion;
    camera->signalValue = device.signal;
  }
  pane->drawing_.Request();
}

void CVideoWnd::StartAllDayRecordingIfDue(CMyCamera& camera) {
  if (AppState().autoRecordVideo && !camera.recording && SteadyMs() >= allDayHoldUntilMs_)
    StartRecording();
}

void CVideoWnd::StartPicturePump() {
  if (pumpRun_.exchange(true)) return;
  if (pumpThread_.joinable()) pumpThread_.join();
  pumpThread_ = std::thread([this] { RunPicturePump(); });
}

void CVideoWnd::StopPicturePump() {
  pumpRun_ = false;
  if (pumpThread_.joinable()) pumpThread_.join();
}

void CVideoWnd::RunPicturePump() {
  while (pumpRun_) {
    CMyCamera* camera = camera_;
    VELMOR_HANDLE h = camera ? camera->cameraHandle.load() : nullptr;
    if (!h || !apiCameraGetDecodedQueue(h)) break;
    // Woken when the queue changes; the time-out only bounds how long a stop waits.
    if (apiWaitDecVideoData(h, 2, 10) >= 2) drawing_.Request();  // also starts a due all-day recording
  }
}

int CVideoWnd::Snapshot() {
  CMyCamera* camera = camera_;
  VELMOR_HANDLE h = camera ? camera->cameraHandle.load() : nullptr;
  if (!h) return 0;
  const std::string folder = AppState().savePicPath.Get();
  if (apiCameraSnapshot(h, 0, folder.c_str())) Shell().OpenFolder(folder);
  return 1;
}

int CVideoWnd::StartRecording() {
  CMyCamera* camera = camera_;
  if (!camera || camera->recording) return -1;
  const std::string folder = AppState().saveVideoPath.Get();
  const int result = apiCameraStartRecordingForMP4(camera->cameraHandle, folder.c_str(),
                                                   camera->pictureWidth, camera->pictureHeight);
  if (result == RECORD_STARTED) {
    camera->recording = 1;
    camera->recordSeconds = 0;
    SetTipLater(kButtonRecord, 130);
    ScheduleRepaint();
  } else if (result != RECORD_REFUSED) {
    camera->recording = 0;
    camera->recordSeconds = 0;
    allDayHoldUntilMs_ = SteadyMs() + kAllDayRetryAfterErrorMs;  // e.g. the disk is nearly full
  }
  return result == RECORD_STARTED ? 1 : result == RECORD_REFUSED ? 2 : 0;
}

int CVideoWnd::StopRecordingNow() {
  CMyCamera* camera = camera_;
  if (!camera || !camera->recording) return -1;
  // Returns at once: the library finishes the file on its own thread.
  apiCameraStopRecording(camera->cameraHandle);
  camera->recording = 0;
  camera->recordSeconds = 0;
  SetTipLater(kButtonRecord, 129);
  // All-day recording cuts files on its own; nobody asked to see them.
  if (!AppState().autoRecordVideo) Shell().OpenFolder(AppState().saveVideoPath.Get());
  ScheduleRepaint();
  return 0;
}

void CVideoWnd::RecordingStoppedByError(int) {
  allDayHoldUntilMs_ = SteadyMs() + kAllDayRetryAfterErrorMs;
  CMyCamera* camera = camera_;
  if (!camera || !camera->recording) return;
  camera->recording = 0;
  camera->recordSeconds = 0;
  SetTipLater(kButtonRecord, 129);
  ScheduleRepaint();
}

void CVideoWnd::PressCloseButton() {
  PostToGridWorker(WM_GRID_OPEN_CLOSE, static_cast<uintptr_t>(ActionClose),
                   CCameraList::IdentityOf(camera_));
}

void CVideoWnd::PressListenButton() {
  CMyCamera* camera = camera_;
  if (!camera) return;
  const bool listening = camera->listening;
  SetTipLater(kButtonListen, listening ? 126 : 127);
  PostToGridWorker(WM_GRID_LISTEN, listening ? 0 : 1, CCameraList::IdentityOf(camera));
}

void CVideoWnd::PressSpeakButton() {
  CMyCamera* camera = camera_;
  if (!camera) return;
  const bool speaking = camera->speaking;
  SetTipLater(kButtonSpeak, speaking ? 131 : 132);
  PostToGridWorker(WM_GRID_SPEAK, speaking ? 0 : 1, CCameraList::IdentityOf(camera));
  ScheduleRepaint();
}

void CVideoWnd::PressRecordButton() {
  if (AppState().autoRecordVideo) {
    ShowHudText(kAllDayNoticeText, kAllDayNoticeMs);
    return;
  }
  CMyCamera* camera = camera_;
  if (!camera) return;
  if (camera->recording)
    StopRecordingNow();
  else
    StartRecording();
}

void CVideoWnd::PressQualityButton() {
  CMyCamera* camera = camera_;
  if (!camera || QualityPressIgnored(camera->modelIndex, qualityHold_.isActive(), camera->recording != 0))
    return;
  qualityHold_.start();
  int32_t quality;
  if (camera->isHD > 0) {
    qualityChoice_ = 0;
    lastQualityTip_ = 278;
    Button(kButtonQuality)->setToolTip(QString::fromStdString(LoadText(278)));
    quality = kQualitySD;
  } else {
    qualityChoice_ = 1;
    lastQualityTip_ = 279;
    Button(kButtonQuality)->setToolTip(QString::fromStdString(LoadText(279)));
    quality = kQualityHD;
  }
  camera->Send(BuildSetStreamQualityReq(quality), kQualityTimeoutSeconds);
  update();
}

void CVideoWnd::ExchangePictureObject(CVideoWnd& other) {
  VELMOR_PICTURE mine = picture_.load();
  picture_ = other.picture_.exchange(mine);
  {
    std::scoped_lock lock(frameMutex_, other.frameMutex_);
    std::swap(front_, other.front_);
    std::swap(frontSerial_, other.frontSerial_);
    std::swap(frontCaptureUs_, other.frontCaptureUs_);
  }
  drawing_.Request();
  other.drawing_.Request();
}
