#include "liveview/PaneVideoSink.h"

#include <chrono>

#include "camera/CMyCamera.h"
#include "util/WallClock.h"
#include "videolib/Clock.h"

namespace {
constexpr size_t kMaxLatencySamples = 1 << 20;

std::atomic<bool> collectStats{false};
}  // namespace

void EnablePaneStats(bool enable) { collectStats = enable; }

PaneVideoSink::PaneVideoSink(std::function<CMyCamera*()> camera, std::function<void()> wake)
    : camera_(std::move(camera)), wake_(std::move(wake)), picture_(apiCreateVideoPictureObj()) {}

PaneVideoSink::~PaneVideoSink() {
  StopPump();
  VELMOR_PICTURE picture = picture_.exchange(nullptr);
  apiReleaseVideoPictureObj(&picture);
}

void PaneVideoSink::ExchangePictureObject(PaneVideoSink& other) {
  VELMOR_PICTURE mine = picture_.load();
  picture_ = other.picture_.exchange(mine);
}

void PaneVideoSink::Push(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height) {
  CMyCamera* camera = camera_();
  if (!h || !camera) return;
  camera->pictureWidth = width;
  camera->pictureHeight = height;
  int64_t captureUs = 0;
  if (apiCameraGetPictureTiming(h, &captureUs, nullptr)) pushedCaptureUs_ = captureUs;
  apiVideoPicturePushData(picture_, pixels, width, height);
  lastArrivalUs_ = videolib::MonotonicUs();
  wake_();
}

void PaneVideoSink::FrameInfo(VELMOR_HANDLE h, int height, int videoBits, int audioBits) {
  CMyCamera* camera = camera_();
  if (!h || !camera) return;
  // A local camera's quality is its stream: the main one counts as HD.
  camera->isHD = camera->IsLocal() ? (camera->usingSecondStream ? 0 : 1) : (height >= 720 ? 1 : 0);
  camera->bitRate1 = videoBits;
  camera->bitRate2 = audioBits;
  VelmorDeviceInfo device{};
  if (apiCameraGetDeviceInfo(h, &device)) {
    camera->networkType = device.networkType;
    camera->batteryLevel = device.battery;
    camera->firmwareVersion = device.firmwareVersion;
    camera->signalValue = device.signal;
  }
  wake_();
}

void PaneVideoSink::StartPump() {
  if (pumpRun_.exchange(true)) return;
  if (pumpThread_.joinable()) pumpThread_.join();
  pumpThread_ = std::thread([this] { RunPump(); });
}

void PaneVideoSink::StopPump() {
  pumpRun_ = false;
  if (pumpThread_.joinable()) pumpThread_.join();
}

void PaneVideoSink::RunPump() {
  while (pumpRun_) {
    CMyCamera* camera = camera_();
    VELMOR_HANDLE h = camera ? camera->cameraHandle.load() : nullptr;
    if (!h || !apiCameraGetDecodedQueue(h)) break;
    // Woken when the queue changes; the time-out only bounds how long a stop waits.
    if (apiWaitDecVideoData(h, 2, 10) >= 2) wake_();  // the drawing also starts a due all-day recording
  }
}

bool PaneVideoSink::ShowNewest(CMyCamera& camera, const VelmorSurface& surface,
                               const VelmorRect& area, const VelmorRect& part, bool resized,
                               bool* isNew, int64_t* captureUs) {
  VELMOR_PICTURE picture = picture_;
  VELMOR_HANDLE handle = camera.cameraHandle;
  *isNew = false;
  *captureUs = 0;
  if (!picture) return false;
  // A zoomed pane asks for its part; the whole picture keeps the plain call.
  const bool whole = part.left == 0 && part.top == 0 && part.right == VELMOR_PART_UNITS &&
                     part.bottom == VELMOR_PART_UNITS;
  const auto showKept = [&] {
    return (whole ? apiVideoPictureShow(picture, &surface, &area)
                  : apiVideoPictureShowPart(picture, &surface, &area, &part)) != 0;
  };
  bool drew = false;
  if (pumpRun_ && handle) {
    if (CRecvDataUnit* unit = apiGetDecVideoData(handle)) {
      camera.pictureWidth = unit->width;
      camera.pictureHeight = unit->height;
      drew = (whole ? apiVideoPictureShow(picture, &surface, &area, unit->pixels, unit->width, unit->height)
                    : apiVideoPictureShowPart(picture, &surface, &area, &part, unit->pixels, unit->width,
                                              unit->height)) != 0;
      *isNew = drew;
      *captureUs = unit->captureTimeUs;
      apiRemoveDecVideoData(handle, &unit);
    } else if (resized) {
      // A resized pane shows its last picture again; that is no new picture.
      drew = showKept();
    }
  } else {
    *isNew = apiVideoPictureHasNew(picture) != 0;
    if (*isNew || resized) {
      *captureUs = pushedCaptureUs_;
      drew = showKept();
    }
  }
  if (drew) hasPicture_ = true;
  return drew;
}

void PaneVideoSink::CountShown(int64_t captureUs) {
  if (!collectStats) return;
  std::lock_guard<std::mutex> lock(statsMutex_);
  ++stats_.picturesShown;
  if (captureUs > 0 && stats_.latenciesUs.size() < kMaxLatencySamples)
    stats_.latenciesUs.push_back(WallClockUs() - captureUs);
}

PaneStats PaneVideoSink::TakeStats() {
  std::lock_guard<std::mutex> lock(statsMutex_);
  PaneStats taken = std::move(stats_);
  stats_ = PaneStats{};
  return taken;
}
