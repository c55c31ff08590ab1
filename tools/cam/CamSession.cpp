#include "CamSession.h"

#include <chrono>

#include "videolib/Clock.h"

namespace {
CamSession* gSession = nullptr;  // the one session of the process receives the thread messages
constexpr unsigned long kStatusThread = 1;

int64_t WallUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

CamSession::CamSession(const std::string& name, const std::string& uid, const std::string& password) {
  gSession = this;
  apiSetThreadMessagePoster(&CamSession::Post);
  handle_ = apiCreateCameraObj(name.c_str(), uid.c_str(), password.c_str());
  picture_ = apiCreateVideoPictureObj();
  apiRegCB_OnConnectStatus(handle_, kStatusThread);
  apiRegCB_OnRecvCameraExtraMsg(handle_, kStatusThread);
  apiRegCB_OnRecvVideoPicture(handle_, &CamSession::OnPicture, this);
  apiRegCB_OnRecvVideoFrameInfo(handle_, &CamSession::OnInfo, this);
  apiRegCB_OnRecvIOCtrl(handle_, &CamSession::OnIoCtrl, this);
}

CamSession::~CamSession() {
  apiRegCB_OnRecvVideoPicture(handle_, nullptr, nullptr);
  apiRegCB_OnRecvVideoFrameInfo(handle_, nullptr, nullptr);
  apiRegCB_OnRecvIOCtrl(handle_, nullptr, nullptr);
  apiRegCB_OnConnectStatus(handle_, 0);
  apiRegCB_OnRecvCameraExtraMsg(handle_, 0);
  apiCameraStopRecording(handle_);
  apiCameraStopAndDisconnect(handle_);
  apiReleaseCameraObj(&handle_);
  apiReleaseVideoPictureObj(&picture_);
  apiSetThreadMessagePoster(nullptr);
  gSession = nullptr;
}

void CamSession::Post(unsigned long, unsigned int message, uintptr_t, const void* lParam) {
  if (!gSession || message != VELMOR_MSG_CONNECT_STATUS || !lParam) return;
  std::lock_guard<std::mutex> guard(gSession->lock_);
  gSession->statuses_.push_back(*static_cast<const CameraConnectStatus*>(lParam));
  gSession->changed_.notify_all();
}

bool CamSession::Open(int timeoutMs, int* state) {
  apiCameraConnect(handle_);
  apiCameraStart(handle_, 0);
  std::unique_lock<std::mutex> guard(lock_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  *state = CONNECTION_STATE_CONNECTING;
  for (;;) {
    while (!statuses_.empty()) {
      const CameraConnectStatus s = statuses_.front();
      statuses_.pop_front();
      *state = s.linkState;
      if (s.linkState == CONNECTION_STATE_CONNECTED && s.channelState == CHANNEL_STATE_RUNNING) {
        guard.unlock();
        apiCameraStartShow(handle_, 0);
        return true;
      }
      if (s.linkState >= CONNECTION_STATE_TIMEOUT) return false;
    }
    if (changed_.wait_until(guard, deadline) == std::cv_status::timeout && statuses_.empty()) {
      *state = CONNECTION_STATE_TIMEOUT;
      return false;
    }
  }
}

bool CamSession::WaitPictures(int64_t count, int timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [&] { return pictures_ >= count; });
}

bool CamSession::WaitAnswer(IoAnswer* out, int timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return !answers_.empty(); }))
    return false;
  *out = std::move(answers_.front());
  answers_.pop_front();
  return true;
}

void CamSession::OnPicture(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height, void* user) {
  auto* self = static_cast<CamSession*>(user);
  apiVideoPicturePushData(self->picture_, pixels, width, height);
  int64_t captureUs = 0, receiptUs = 0;
  const bool timed = apiCameraGetPictureTiming(h, &captureUs, &receiptUs) != 0;
  std::lock_guard<std::mutex> guard(self->lock_);
  ++self->pictures_;
  self->width_ = width;
  self->height_ = height;
  if (timed) {
    self->receipt_.push_back(videolib::MonotonicUs() - receiptUs);
    self->capture_.push_back(WallUs() - captureUs);
  }
  self->changed_.notify_all();
}

void CamSession::OnInfo(VELMOR_HANDLE, int, int, int, int vbps, int, int, int, int, void* user) {
  auto* self = static_cast<CamSession*>(user);
  std::lock_guard<std::mutex> guard(self->lock_);
  self->videoBps_ = vbps;
}

void CamSession::OnIoCtrl(VELMOR_HANDLE, unsigned int type, const uint8_t* data, int size, void* user) {
  auto* self = static_cast<CamSession*>(user);
  std::lock_guard<std::mutex> guard(self->lock_);
  self->answers_.push_back(IoAnswer{type, std::vector<uint8_t>(data, data + size)});
  self->changed_.notify_all();
}

int64_t CamSession::Pictures() {
  std::lock_guard<std::mutex> guard(lock_);
  return pictures_;
}
int CamSession::LastWidth() {
  std::lock_guard<std::mutex> guard(lock_);
  return width_;
}
int CamSession::LastHeight() {
  std::lock_guard<std::mutex> guard(lock_);
  return height_;
}
int CamSession::LastVideoBps() {
  std::lock_guard<std::mutex> guard(lock_);
  return videoBps_;
}

void CamSession::TakeLatencies(std::vector<int64_t>* receipt, std::vector<int64_t>* capture) {
  std::lock_guard<std::mutex> guard(lock_);
  receipt->swap(receipt_);
  capture->swap(capture_);
  receipt_.clear();
  capture_.clear();
}

const char* CamSession::StateName(int s) {
  switch (s) {
    case CONNECTION_STATE_NONE: return "not connected";
    case CONNECTION_STATE_CONNECTING: return "connecting";
    case CONNECTION_STATE_CONNECTED: return "connected";
    case CONNECTION_STATE_DISCONNECTED: return "disconnected";
    case CONNECTION_STATE_TIMEOUT: return "timed out";
    case CONNECTION_STATE_WRONG_PASSWORD: return "wrong password";
    case CONNECTION_STATE_UNKNOWN_UID: return "unknown UID";
    case CONNECTION_STATE_REFUSED: return "refused or unreachable";
    default: return "unknown state";
  }
}
