#include "videolib/CameraObject.h"

#include <cstdlib>

#include "link/G711.h"
#include "link/LinkClient.h"
#include "util/Log.h"
#include "util/ThreadSignalStack.h"
#include "util/WallClock.h"
#include "videolib/Clock.h"
#include "videolib/LibraryLog.h"
#include "videolib/LinkTrust.h"
#include "videolib/ReleasedRecordings.h"
#include "videolib/RetrySchedule.h"
#include "videolib/SoundDevices.h"
#include "videolib/ThreadMessages.h"
#include "videolib/UrlCredentials.h"

namespace videolib {

namespace {
std::mutex gServerLock;
std::string gServer;  // protected by gServerLock; empty: environment or default

int64_t NowMs() { return MonotonicUs() / 1000; }

int LinkStateOf(LinkConnectResult r) {
  switch (r) {
    case LinkConnectResult::Connected: return CONNECTION_STATE_CONNECTED;
    case LinkConnectResult::WrongPassword: return CONNECTION_STATE_WRONG_PASSWORD;
    // A camera too old to prove it knows the password is, to the user, one
    // whose password cannot be confirmed: the attempt ends, and the log line
    // says that the camera's version is the cause.
    case LinkConnectResult::OutdatedCamera: return CONNECTION_STATE_WRONG_PASSWORD;
    case LinkConnectResult::UnknownUid: return CONNECTION_STATE_UNKNOWN_UID;
    case LinkConnectResult::TimedOut: return CONNECTION_STATE_TIMEOUT;
    case LinkConnectResult::IdentityChanged: return CONNECTION_STATE_IDENTITY_CHANGED;
    default: return CONNECTION_STATE_REFUSED;
  }
}
}  // namespace

void SetLinkServer(const std::string& hostPort) {
  std::lock_guard<std::mutex> guard(gServerLock);
  gServer = hostPort;
}

std::string LinkServer() {
  std::lock_guard<std::mutex> guard(gServerLock);
  if (!gServer.empty()) return gServer;
  const char* env = std::getenv("RAVIK_LINK_SERVER");
  return env && *env ? env : "127.0.0.1:8600";
}

CameraObject::CameraObject(VELMOR_HANDLE handle, std::string name, std::string uid,
                           std::string password)
    : handle_(handle),
      name_(std::move(name)), uid_(std::move(uid)), password_(std::move(password)) {}

CameraObject::CameraObject(VELMOR_HANDLE handle, std::string name, LocalStreams streams,
                           std::string password)
    : handle_(handle),
      name_(std::move(name)),
      uid_(RedactUrl(streams.mainUrl)),
      password_(std::move(password)),
      local_(std::make_unique<const LocalStreams>(std::move(streams))) {}

CameraObject::~CameraObject() {
  StopRecording();
  StopListening();
  StopSpeaking();
  StopAndDisconnect();
  gate_->Close();  // what is still being written reports to nobody from here on
  KeepFinishing(std::move(finisher_));  // the files complete without holding up the release
}

void CameraObject::Connect() {
  std::lock_guard<std::mutex> attempt(attempt_);
  std::unique_lock<std::mutex> guard(control_);
  if (thread_.joinable() && !attemptOver_) return;  // an attempt is already running
  if (thread_.joinable()) {
    // The last attempt ended by itself (wrong password, unknown UID): start afresh.
    std::thread old = std::move(thread_);
    guard.unlock();
    old.join();
    guard.lock();
  }
  stop_ = false;
  stopRequested_ = false;
  retryNow_ = false;
  attemptOver_ = false;
  lastReportedLink_ = lastReportedChannel_ = -1;
  linkState_ = CONNECTION_STATE_CONNECTING;
  thread_ = std::thread([this] {
    ThreadSignalStack signalStack;
    Run();
  });
}

void CameraObject::Start() {
  wantStream_ = true;
  if (auto client = Client(); client && linkState_ == CONNECTION_STATE_CONNECTED) {
    client->Send(LinkMsgType::StartVideo);
  }
}

void CameraObject::StartShow() { showing_ = true; }

void CameraObject::StopAndDisconnect() {
  // Held to the end: a connect waits until the old attempt's link, state,
  // decoder and picture history are cleared, and then starts from scratch.
  std::lock_guard<std::mutex> attempt(attempt_);
  std::thread thread;
  {
    std::lock_guard<std::mutex> guard(control_);
    stop_ = true;
    stopRequested_ = true;
    if (client_) client_->Abort();
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) thread.join();
  StopRecording();
  {
    std::lock_guard<std::mutex> guard(control_);
    client_.reset();
  }
  wantStream_ = false;
  showing_ = false;
  linkState_ = CONNECTION_STATE_NONE;
  channelState_ = CHANNEL_STATE_NONE;
  decoder_.Reset();
  std::lock_guard<std::mutex> guard(media_);
  gop_.Clear();
}

std::shared_ptr<LinkClient> CameraObject::Client() {
  std::lock_guard<std::mutex> guard(control_);
  return client_;
}

void CameraObject::SetName(const std::string& name) {
  std::lock_guard<std::mutex> guard(control_);
  name_ = name;
}

bool CameraObject::SendIoCtrl(unsigned int type, const uint8_t* payload, int size) {
  if (size < 0 || size_t(size) > kLinkMaxIoCtrlPayload || (size > 0 && !payload)) {
    WriteLog("videolib: IOCtrl 0x%x of %d bytes refused", type, size);
    return false;
  }
  auto client = Client();
  if (!client || linkState_ != CONNECTION_STATE_CONNECTED) return false;
  return client->SendIoCtrl(type, payload, size_t(size));
}

void CameraObject::Report(int statusKind, int linkState, int channelState) {
  linkState_ = linkState;
  channelState_ = channelState;
  if (linkState == lastReportedLink_ && channelState == lastReportedChannel_) return;
  lastReportedLink_ = linkState;
  lastReportedChannel_ = channelState;
  const CameraConnectStatus record{statusKind, linkState, channelState};
  std::lock_guard<std::mutex> guard(callbacks_.lock);
  PostThreadMessageTo(callbacks_.statusThread, VELMOR_MSG_CONNECT_STATUS, &record);
}

bool CameraObject::WaitBackOff(int64_t ms) {
  std::unique_lock<std::mutex> guard(control_);
  wake_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return stop_ || retryNow_; });
  retryNow_ = false;
  return !stop_;
}

bool CameraObject::RetryNow() {
  {
    std::lock_guard<std::mutex> guard(control_);
    // Only a running attempt can be hurried; a stopped or ended one needs a connect.
    if (!thread_.joinable() || attemptOver_ || stop_) return false;
    // Kept until the next wait, so a request during a try is not lost.
    retryNow_ = true;
  }
  wake_.notify_all();
  return true;
}

void CameraObject::Run() {
  struct MarkOver {
    std::atomic<bool>& over;
    ~MarkOver() { over = true; }
  } markOver{attemptOver_};
  if (local_) return RunLocal();
  RetrySchedule schedule(RandomJitter());
  bool everConnected = false;
  Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_CONNECTING, CHANNEL_STATE_NONE);
  for (;;) {
    auto client = std::make_shared<LinkClient>();
    {
      std::lock_guard<std::mutex> guard(control_);
      if (stop_) return;
      client_ = client;
    }
    if (!Attempt(*client)) return;
    {
      std::lock_guard<std::mutex> guard(control_);
      if (stop_) return;
    }
    if (linkState_ == CONNECTION_STATE_CONNECTED) {
      if (everConnected) reconnects_.fetch_add(1);
      everConnected = true;
      schedule.Connected(NowMs());
      {
        std::lock_guard<std::mutex> guard(control_);
        retryNow_ = false;  // answered: the camera is here
      }
      const int64_t framesBefore = framesReceived_.load();
      Stream(*client);
      const bool streamed = framesReceived_.load() != framesBefore;
      {
        std::lock_guard<std::mutex> guard(control_);
        if (stop_) return;
      }
      LibraryLog(uid_, "link lost", "videolib: link to camera %s lost: %s; trying again",
                 uid_.c_str(), client->LastError().c_str());
      Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_DISCONNECTED, CHANNEL_STATE_LOST);
      CutRecordingAtOutage();
      decoder_.Reset();
      if (!WaitBackOff(schedule.AfterLinkEnded(NowMs(), streamed))) return;
    } else if (!WaitBackOff(schedule.AfterFailedTry(NowMs()))) {
      return;
    }
  }
}

bool CameraObject::Attempt(LinkClient& client) {
  LinkClientOptions options;
  options.connectTimeoutMs = 3000;
  options.replyTimeoutMs = 4000;
  options.deadAfterMs = 6000;
  const std::shared_ptr<LinkPinStore> pins = CameraPinStore();
  options.pins = pins.get();
  options.plainForTests = PlainLinkForTests();
  const LinkConnectResult result = client.Connect(LinkServer(), uid_, password_, options);
  {
    std::lock_guard<std::mutex> guard(control_);
    if (stop_) return false;
  }
  const int state = LinkStateOf(result);
  if (state != CONNECTION_STATE_CONNECTED) {
    // Limited per cause: a burst of time-outs must not hide the line that
    // says a camera failed to prove its password or is too old to.
    if (state != lastReportedLink_)
      LibraryLog(uid_, std::string("connect: ") + LinkConnectResultName(result),
                 "videolib: camera %s: %s (%s)", uid_.c_str(), LinkConnectResultName(result),
                 client.LastError().c_str());
    Report(STATUS_KIND_CONNECTION, state, CHANNEL_STATE_NONE);
    // A wrong password, an unknown UID or a changed identity does not change
    // by trying again; the user acts (new password, forget the identity).
    return state != CONNECTION_STATE_WRONG_PASSWORD && state != CONNECTION_STATE_UNKNOWN_UID &&
           state != CONNECTION_STATE_IDENTITY_CHANGED;
  }
  Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_CONNECTED, CHANNEL_STATE_STARTING);
  return true;
}

void CameraObject::SendWanted(LinkClient& client) {
  bool recording;
  {
    std::lock_guard<std::mutex> guard(media_);
    recording = recorder_ != nullptr;
  }
  if (wantStream_) client.Send(LinkMsgType::StartVideo);
  if (listening_ || recording) client.Send(LinkMsgType::StartAudio);
  if (speaking_) client.Send(LinkMsgType::StartTalk);
}

void CameraObject::Stream(LinkClient& client) {
  SendWanted(client);
  bool running = false;
  LinkMessage message;
  infoWindowStartUs_ = MonotonicUs();
  for (;;) {
    if (!running && wantStream_) {
      Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_CONNECTED, CHANNEL_STATE_RUNNING);
      running = true;
    }
    const auto result = client.Read(&message, 200);
    if (result == LinkClient::ReadResult::Closed) return;
    const int64_t now = MonotonicUs();
    if (result == LinkClient::ReadResult::Message) {
      switch (message.Type()) {
        case LinkMsgType::VideoFrame: OnVideo(std::move(message), now); break;
        case LinkMsgType::AudioFrame: OnAudio(message, now); break;
        case LinkMsgType::Status: OnStatus(message); break;
        case LinkMsgType::IoCtrl: OnIoCtrl(message); break;
        default: break;  // nothing else is meant for a client
      }
    }
    TickFrameInfo(now, false);
  }
}

bool CameraObject::StartListening() {
  if (listening_) return true;
  if (!SoundDevices::Instance().AddListener(this)) {
    std::lock_guard<std::mutex> guard(callbacks_.lock);
    PostThreadMessageTo(callbacks_.extraThread, VELMOR_MSG_SPEAKER_FAILED, nullptr);
    return false;
  }
  listening_ = true;
  if (auto client = Client(); client && linkState_ == CONNECTION_STATE_CONNECTED)
    client->Send(LinkMsgType::StartAudio);
  return true;
}

void CameraObject::StopListening() {
  if (!listening_.exchange(false)) return;
  SoundDevices::Instance().RemoveListener(this);
  bool recording;
  {
    std::lock_guard<std::mutex> guard(media_);
    recording = recorder_ != nullptr;
  }
  // A recording keeps the camera's sound coming for its audio track.
  if (auto client = Client(); client && !recording) client->Send(LinkMsgType::StopAudio);
}

bool CameraObject::StartSpeaking() {
  if (speaking_) return true;
  if (local_) {
    // RTSP carries no talk-back channel.
    WriteLog("videolib: camera %s is a local camera and cannot be spoken to", uid_.c_str());
    return false;
  }
  // The microphone's thread sends directly: a link send of 256 bytes does not block.
  auto sink = [this](const int16_t* samples, size_t count) {
    auto client = Client();
    if (!client || linkState_ != CONNECTION_STATE_CONNECTED) return;
    micLevel_.Set(SoundLevel(samples, count), NowMs());
    std::vector<uint8_t> coded(count);
    for (size_t i = 0; i < count; ++i) coded[i] = G711EncodeMu(samples[i]);
    for (size_t at = 0; at < coded.size(); at += kLinkMaxAudioBytes) {
      LinkAudioFrameView frame;
      frame.codec = LinkAudioCodec::G711Mu;
      frame.sampleRate = 8000;
      frame.captureTimeUs = uint64_t(WallClockUs());
      frame.data = coded.data() + at;
      frame.size = std::min(kLinkMaxAudioBytes, coded.size() - at);
      client->SendAudio(frame);
    }
  };
  bool busy = false;
  if (!SoundDevices::Instance().AddSpeaker(this, sink, &busy)) {
    std::lock_guard<std::mutex> guard(callbacks_.lock);
    PostThreadMessageTo(callbacks_.extraThread, VELMOR_MSG_MIC_FAILED, nullptr,
                        busy ? MIC_FAILURE_BUSY : MIC_FAILURE_MISSING);
    return false;
  }
  speaking_ = true;
  if (auto client = Client(); client && linkState_ == CONNECTION_STATE_CONNECTED)
    client->Send(LinkMsgType::StartTalk);
  return true;
}

void CameraObject::StopSpeaking() {
  if (!speaking_.exchange(false)) return;
  SoundDevices::Instance().RemoveSpeaker(this);
  if (auto client = Client()) client->Send(LinkMsgType::StopTalk);
}

void CameraObject::SoundLevels(int* microphone, int* camera) const {
  const int64_t now = NowMs();
  if (microphone) *microphone = speaking_ ? micLevel_.Get(now) : 0;
  // Set only by what is really played; while speaking mutes the camera it
  // reads 0 at once, not only once the last played sound has gone stale.
  if (camera) *camera = listening_ && !speaking_ ? playedLevel_.Get(now) : 0;
}

VelmorDeviceInfo CameraObject::DeviceInfo() const {
  return VelmorDeviceInfo{linkState_.load(), battery_.load(), networkType_.load(), signal_.load(),
                          firmware_.load()};
}

VelmorCameraStats CameraObject::Stats() const {
  return VelmorCameraStats{framesReceived_.load(), picturesDecoded_.load(), decodeErrors_.load(),
                           videoBytes_.load(),     audioBytes_.load(),      recordDropped_.load(),
                           reconnects_.load(),     bitstreamCopies_.load(), pictureCopies_.load(),
                           decodeUs_.load(),       skippedBehind_.load()};
}

}  // namespace videolib
