/*
 * Wraps one camera handle of the video library and turns its asynchronous callbacks into state
 * that blocking calls can wait on. The constructor files the session in a process-wide map under a
 * fresh thread id, so that thread messages the library posts through Post can find their session.
 * The picture, info, IOCtrl and record callbacks get the session pointer directly as user data.
 * Each callback updates fields under lock_ and notifies changed_, which Open and the Wait methods
 * sleep on with a deadline. The destructor unregisters the callbacks before it stops and releases
 * the handle, and only then removes the map entry.
 */
#include "CamSession.h"

#include "videolib/UrlCredentials.h"

#include <cerrno>
#include <chrono>
#include <map>

#include "util/WallClock.h"
#include "videolib/Clock.h"

namespace {
// Thread ids of the sessions; the library's thread messages find their session here.
std::mutex gSessionsLock;
// Messages are routed by id rather than by pointer, so a message for a session already erased
// finds no entry and Post drops it.
std::map<unsigned long, CamSession*> gSessions;  // guarded by gSessionsLock
// Ids start at 1 and only grow, so none equals the 0 the destructor registers to detach the status
// and extra-message callbacks.
unsigned long gNextThreadId = 1;                 // guarded by gSessionsLock

}  // namespace

CamSession::CamSession(const std::string& name, const std::string& uid, const std::string& password,
                       const std::string& user) {
  {
    // The entry exists before any callback is registered, so a status message that arrives during
    // construction already finds this session.
    std::lock_guard<std::mutex> guard(gSessionsLock);
    threadId_ = gNextThreadId++;
    gSessions[threadId_] = this;
  }
  // The poster is one static function for the process; every session sets the same one, and Post
  // tells sessions apart by thread id.
  apiSetThreadMessagePoster(&CamSession::Post);
  handle_ = IsRtspUrl(uid) ? apiCreateLocalCameraObj(name.c_str(), uid.c_str(), nullptr,
                                                     user.c_str(), password.c_str())
                           : apiCreateCameraObj(name.c_str(), uid.c_str(), password.c_str());
  picture_ = apiCreateVideoPictureObj();
  // Status and extra messages are keyed by thread id and arrive through Post; the other four
  // callbacks receive this as user data.
  apiRegCB_OnConnectStatus(handle_, threadId_);
  apiRegCB_OnRecvCameraExtraMsg(handle_, threadId_);
  apiRegCB_OnRecvVideoPicture(handle_, &CamSession::OnPicture, this);
  apiRegCB_OnRecvVideoFrameInfo(handle_, &CamSession::OnInfo, this);
  apiRegCB_OnRecvIOCtrl(handle_, &CamSession::OnIoCtrl, this);
  apiRegCB_OnRecordVideo(handle_, &CamSession::OnRecord, this);
}

CamSession::~CamSession() {
  // Callbacks are cleared first, so none can reach this object while the camera is stopped and
  // released below.
  apiRegCB_OnRecvVideoPicture(handle_, nullptr, nullptr);
  apiRegCB_OnRecvVideoFrameInfo(handle_, nullptr, nullptr);
  apiRegCB_OnRecvIOCtrl(handle_, nullptr, nullptr);
  apiRegCB_OnRecordVideo(handle_, nullptr, nullptr);
  apiRegCB_OnConnectStatus(handle_, 0);
  apiRegCB_OnRecvCameraExtraMsg(handle_, 0);
  apiCameraStopRecording(handle_);
  apiCameraStopAndDisconnect(handle_);
  apiReleaseCameraObj(&handle_);
  apiReleaseVideoPictureObj(&picture_);
  // Erased last, under the map lock: a Post that already holds that lock finishes with this
  // session before the erase can go ahead.
  std::lock_guard<std::mutex> guard(gSessionsLock);
  gSessions.erase(threadId_);
}

void CamSession::Post(unsigned long thread, unsigned int message, uintptr_t wParam,
                      const void* lParam) {
  // The map lock is held for the whole message, not just the lookup, so the destructor cannot
  // erase the session halfway through an update. The order is always the map lock, then lock_.
  std::lock_guard<std::mutex> sessions(gSessionsLock);
  auto it = gSessions.find(thread);
  if (it == gSessions.end()) return;
  CamSession* session = it->second;
  std::lock_guard<std::mutex> guard(session->lock_);
  if (message == VELMOR_MSG_CONNECT_STATUS && lParam) {
    const auto& record = *static_cast<const CameraConnectStatus*>(lParam);
    // statuses_ is the queue that Open consumes and clears; history_ keeps every record for
    // History.
    session->statuses_.push_back(record);
    session->history_.push_back(record);
  }
  if (message == VELMOR_MSG_SPEAKER_FAILED) ++session->speakerFailed_;
  if (message == VELMOR_MSG_MIC_FAILED) ++session->micFailed_;
  // A failure that carries wParam 0 is still recorded as EIO, so an error is never 0 and
  // WaitRecordError can use 0 to mean none.
  if (message == VELMOR_MSG_RECORD_FAILED) session->recordError_ = wParam ? int(wParam) : EIO;
  session->changed_.notify_all();
}

std::vector<CameraConnectStatus> CamSession::History() {
  std::lock_guard<std::mutex> guard(lock_);
  return history_;
}

int CamSession::SpeakerFailed() {
  std::lock_guard<std::mutex> guard(lock_);
  return speakerFailed_;
}

int CamSession::MicFailed() {
  std::lock_guard<std::mutex> guard(lock_);
  return micFailed_;
}

int CamSession::InfoHeight() {
  std::lock_guard<std::mutex> guard(lock_);
  return infoHeight_;
}

void CamSession::OnRecord(VELMOR_HANDLE, int state, void* user) {
  auto* self = static_cast<CamSession*>(user);
  std::lock_guard<std::mutex> guard(self->lock_);
  // Only state 0 counts as an ending; other states just wake the waiters.
  if (state == 0) ++self->recordingsEnded_;
  self->changed_.notify_all();
}

bool CamSession::WaitRecordingsEnded(int count, int timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [&] { return recordingsEnded_ >= count; });
}

int CamSession::WaitRecordError(int timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  // The error is returned whether or not the wait timed out; an error already recorded returns at
  // once, which makes a timeout of 0 a plain read.
  changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return recordError_ != 0; });
  return recordError_;
}

bool CamSession::Open(int timeoutMs, int* state) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Records from an earlier attempt are dropped, so only this attempt's records decide the
    // result.
    statuses_.clear();
  }
  apiCameraConnect(handle_);
  apiCameraStart(handle_, 0);
  std::unique_lock<std::mutex> guard(lock_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  *state = CONNECTION_STATE_CONNECTING;
  for (;;) {
    // Records are taken in arrival order, and the first decisive one wins. For example, CONNECTING
    // followed by CONNECTED with a running channel returns true, with *state CONNECTED.
    while (!statuses_.empty()) {
      const CameraConnectStatus s = statuses_.front();
      statuses_.pop_front();
      *state = s.linkState;
      if (s.linkState == CONNECTION_STATE_CONNECTED && s.channelState == CHANNEL_STATE_RUNNING) {
        // lock_ is released before the call into the library, because the callbacks take lock_.
        guard.unlock();
        apiCameraStartShow(handle_, 0);
        return true;
      }
      // Every link state numbered at or above TIMEOUT counts as a final failure.
      if (s.linkState >= CONNECTION_STATE_TIMEOUT) {
        guard.unlock();
        apiCameraStopAndDisconnect(handle_);  // ends the attempt's retries
        return false;
      }
    }
    // If a record arrived right at the timeout, the loop runs once more to read it. Otherwise
    // *state becomes TIMEOUT, even if the last record said CONNECTING.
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
  // Answers are handed out first in, first out; each answer is removed when it is taken.
  if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return !answers_.empty(); }))
    return false;
  *out = std::move(answers_.front());
  answers_.pop_front();
  return true;
}

void CamSession::OnPicture(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height, void* user) {
  auto* self = static_cast<CamSession*>(user);
  // The pixels are handed to the picture object before lock_ is taken, so that push happens
  // outside the session lock.
  apiVideoPicturePushData(self->picture_, pixels, width, height);
  int64_t captureUs = 0, receiptUs = 0;
  const bool timed = apiCameraGetPictureTiming(h, &captureUs, &receiptUs) != 0;
  std::lock_guard<std::mutex> guard(self->lock_);
  ++self->pictures_;
  self->width_ = width;
  self->height_ = height;
  if (timed) {
    // The receipt latency is MonotonicUs() minus the library's receipt stamp.
    self->receipt_.push_back(videolib::MonotonicUs() - receiptUs);
    // The capture latency is dropped when CaptureLatency cannot relate the camera's stamp to our
    // wall and monotonic clocks, so such pictures add no capture sample.
    const std::optional<int64_t> capture =
        self->captureLatency_.Sample(captureUs, WallClockUs(), videolib::MonotonicUs());
    if (capture) self->capture_.push_back(*capture);
  }
  self->changed_.notify_all();
}

// Only the video bit rate and the height are kept; the other figures are ignored.
void CamSession::OnInfo(VELMOR_HANDLE, int, int height, int, int vbps, int, int, int, int, void* user) {
  auto* self = static_cast<CamSession*>(user);
  std::lock_guard<std::mutex> guard(self->lock_);
  self->videoBps_ = vbps;
  self->infoHeight_ = height;
  self->changed_.notify_all();
}

void CamSession::OnIoCtrl(VELMOR_HANDLE, unsigned int type, const uint8_t* data, int size, void* user) {
  auto* self = static_cast<CamSession*>(user);
  std::lock_guard<std::mutex> guard(self->lock_);
  // The bytes are copied into a vector, so data need not outlive the callback.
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
  // The swaps hand over this period's samples, and the clears drop whatever the caller's vectors
  // held before, so each call returns only the samples since the last call.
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
    case CONNECTION_STATE_IDENTITY_CHANGED: return "camera identity changed";
    // Any value not listed reads "unknown state".
    default: return "unknown state";
  }
}
