/*
 * Holds one simulated camera's shared state behind a single mutex, read and changed by its link
 * sessions, the control routes and its own restart thread. Sessions register through AddSession
 * and are woken when quality or status change. Commands pass through HandleIoCtrl to the command
 * handler, and a reboot the handler asks for is timed by RestartLoop on a thread started with the
 * first one. Counters and the plain and sign-in modes are atomics used without the lock.
 */
#include "SimCamera.h"

#include <chrono>
#include <cmath>
#include <algorithm>

#include "SimCameraSession.h"
#include "link/G711.h"
#include "link/LinkSocket.h"
#include "util/Hex.h"

namespace {
constexpr size_t kMaxRemembered = 500;  // received commands kept for the control endpoint
constexpr size_t kMaxPayloadShown = 2048;
}  // namespace

SimCamera::SimCamera(SimCameraConfig config, std::shared_ptr<const SimVideoLoop> hd,
                     std::shared_ptr<const SimVideoLoop> sd)
    : config_(std::move(config)), hd_(std::move(hd)), sd_(std::move(sd)),
      online_(config_.online), quality_(config_.quality) {
  status_.battery = uint8_t(config_.battery);
  status_.networkType = uint8_t(config_.networkType);
  status_.signal = uint8_t(config_.signal);
  status_.firmware = config_.firmware;
  // One second of 8 kHz mu-law. With a whole number of hertz the sine ends where it started, so
  // the tone repeats without a click: 1000 Hz gives 8 samples per period and 1000 periods.
  // Amplitude 12000 stays below the 16-bit peak of 32767.
  toneMu_.resize(8000);
  for (size_t i = 0; i < toneMu_.size(); ++i) {
    double s = std::sin(2.0 * M_PI * config_.toneHz * double(i) / 8000.0);
    toneMu_[i] = G711EncodeMu(int16_t(s * 12000));
  }
  handler_ = std::make_unique<SimCommandHandler>(config_.json);
}

SimCamera::~SimCamera() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set under lock_ so RestartLoop sees it between its checks and cannot miss the wake-up below.
    closing_ = true;
  }
  restartWake_.notify_all();
  if (restartThread_.joinable()) restartThread_.join();
}

void SimCamera::Restart(int forMs) {
  // Called outside lock_, as the handler guards itself; zero means the restart brought no new
  // firmware and the old value stays.
  const uint32_t firmware = handler_->Restarted();
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (firmware != 0) status_.firmware = firmware;
    // Negative takes the camera offline until MakeUnreachable brings it back; otherwise online_ is
    // untouched and only the time window closes it.
    if (forMs < 0)
      online_ = false;
    else
      unreachableUntilMs_ = LinkNowMs() + forMs;
  }
  // Called after lock_ is released, since DropLinks takes it again and std::mutex is not
  // recursive.
  DropLinks(false);
}

void SimCamera::RestartLoop() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!closing_) {
    // -1 means nothing is scheduled, so sleep until HandleIoCtrl or the destructor notifies.
    if (restartAtMs_ < 0) {
      restartWake_.wait(guard);
      continue;
    }
    const int64_t now = LinkNowMs();
    if (now < restartAtMs_) {
      // An early wake, from a new schedule or from closing, loops back to reread restartAtMs_,
      // which a later reboot may have replaced.
      restartWake_.wait_for(guard, std::chrono::milliseconds(restartAtMs_ - now));
      continue;
    }
    const int forMs = restartForMs_;
    restartAtMs_ = -1;
    // Restart locks lock_ itself; a reboot scheduled meanwhile is kept for the next pass because
    // restartAtMs_ was cleared first.
    guard.unlock();
    Restart(forMs);
    guard.lock();
  }
}

void SimCamera::SetIdentity(std::shared_ptr<const SimCameraIdentity> identity, std::string folder) {
  std::lock_guard<std::mutex> guard(lock_);
  identity_ = std::move(identity);
  identityFolder_ = std::move(folder);
}

std::shared_ptr<const SimCameraIdentity> SimCamera::Identity() const {
  std::lock_guard<std::mutex> guard(lock_);
  return identity_;
}

bool SimCamera::ReplaceIdentity(std::string* why) {
  std::string folder;
  {
    std::lock_guard<std::mutex> guard(lock_);
    folder = identityFolder_;
  }
  // Key generation runs without lock_; only the folder read and the swap are guarded, and config_
  // is const.
  auto fresh = MakeCameraIdentity(folder, config_.uid, why);
  if (!fresh) return false;
  std::lock_guard<std::mutex> guard(lock_);
  identity_ = std::move(fresh);
  return true;
}

bool SimCamera::Reachable() const {
  std::lock_guard<std::mutex> guard(lock_);
  return online_ && LinkNowMs() >= unreachableUntilMs_;
}

void SimCamera::MakeUnreachable(int ms) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    online_ = true;
    // Also sets online_, so this revives a camera that Restart(-1) took down; ms of 0 or less
    // clears the window at once.
    unreachableUntilMs_ = ms > 0 ? LinkNowMs() + ms : 0;
  }
  if (ms > 0) DropLinks(false);
}

void SimCamera::DropLinks(bool silent) {
  std::lock_guard<std::mutex> guard(lock_);
  // Holds lock_ while calling into sessions, the camera-then-session order. Since raw pointers are
  // kept, a session must leave through RemoveSession before it is destroyed.
  for (SimCameraSession* s : sessions_) s->Drop(silent);
}

bool SimCamera::AddSession(SimCameraSession* session) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!online_ || LinkNowMs() < unreachableUntilMs_) return false;
  // With maxSessions 8 and 8 sessions open, a ninth is refused.
  if (int(sessions_.size()) >= config_.maxSessions) return false;
  sessions_.insert(session);
  return true;
}

void SimCamera::RemoveSession(SimCameraSession* session) {
  std::lock_guard<std::mutex> guard(lock_);
  sessions_.erase(session);
}

int SimCamera::Quality() const {
  std::lock_guard<std::mutex> guard(lock_);
  return quality_;
}

void SimCamera::SetQuality(int quality) {
  std::lock_guard<std::mutex> guard(lock_);
  // Any nonzero value means HD; woken sessions then pick up the new quality.
  quality_ = quality ? 1 : 0;
  for (SimCameraSession* s : sessions_) s->Wake();
}

LinkStatus SimCamera::Status() const {
  std::lock_guard<std::mutex> guard(lock_);
  return status_;
}

void SimCamera::SetStatus(const LinkStatus& status) {
  std::lock_guard<std::mutex> guard(lock_);
  status_ = status;
  for (SimCameraSession* s : sessions_) s->Wake();
}

SimShaping SimCamera::Shaping() const {
  std::lock_guard<std::mutex> guard(lock_);
  return shaping_;
}

void SimCamera::SetShaping(const SimShaping& shaping) {
  std::lock_guard<std::mutex> guard(lock_);
  shaping_ = shaping;
}

std::vector<SimIoAnswer> SimCamera::HandleIoCtrl(uint32_t type, const uint8_t* data, size_t size,
                                                 SimCameraActions* actions) {
  std::lock_guard<std::mutex> guard(lock_);
  // Beyond 500 entries the oldest is dropped. The handler reads the stored copy at the back, which
  // popping the front leaves in place.
  commands_.push_back({LinkNowMs(), type, std::vector<uint8_t>(data, data + size)});
  if (commands_.size() > kMaxRemembered) commands_.pop_front();
  std::vector<SimIoAnswer> answers = handler_->Handle(type, commands_.back().payload, *actions);
  if (actions->reboot) {
    // A later reboot replaces one still pending. The thread is started only once and is notified
    // so it recomputes its wait.
    restartAtMs_ = LinkNowMs() + actions->reboot->afterMs;
    restartForMs_ = actions->reboot->forMs;
    if (!restartThread_.joinable()) restartThread_ = std::thread([this] { RestartLoop(); });
    restartWake_.notify_all();
  }
  return answers;
}

void SimCamera::StartTalk() {
  std::lock_guard<std::mutex> guard(lock_);
  talk_.Reset();
  talking_ = true;
  ++talkSessions_;
}

void SimCamera::StopTalk() {
  std::lock_guard<std::mutex> guard(lock_);
  talking_ = false;
}

void SimCamera::AddTalkAudio(const int16_t* samples, size_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  talk_.Add(samples, count);
}

SimToneStats SimCamera::TalkStats() const {
  std::lock_guard<std::mutex> guard(lock_);
  return talk_.Stats();
}

void SimCamera::ResetTalk() {
  std::lock_guard<std::mutex> guard(lock_);
  talk_.Reset();
}

Json::Value SimCamera::Describe() const {
  std::lock_guard<std::mutex> guard(lock_);
  Json::Value v;
  v["uid"] = config_.uid;
  v["deviceName"] = config_.name;
  // Computed inline rather than through Reachable(), which would lock lock_ a second time.
  v["reachable"] = online_ && LinkNowMs() >= unreachableUntilMs_;
  v["links"] = Json::UInt(sessions_.size());
  v["plain"] = plain_.load();
  const SignIn signIn = signIn_.load();
  v["signIn"] = signIn == SignIn::Impostor ? "impostor" : signIn == SignIn::Version2 ? "version2" : "honest";
  v["tlsHandshakes"] = Json::UInt64(handshakes_.load());
  v["hellos"] = Json::UInt64(hellos_.load());
  v["tlsLinksWithoutFrames"] = Json::UInt64(silentTlsLinks_.load());
  if (identity_) v["keySha256"] = HexText(identity_->keyHash.data(), identity_->keyHash.size());
  v["quality"] = quality_ ? "HD" : "SD";
  const SimVideoLoop& loop = quality_ ? *hd_ : *sd_;
  v["width"] = loop.width;
  v["height"] = loop.height;
  v["fps"] = loop.fps;
  // What the loop really streams (the encoder's target is only an upper bound).
  size_t loopBytes = 0;
  for (const SimVideoFrame& frame : loop.frames) loopBytes += frame.data.size();
  // The rate comes from the frames' real sizes: 50 frames of 250000 bytes in total at 25 fps give
  // 250000*8*25/50/1000 = 1000 kbps. An empty loop reports 0 instead of dividing by zero.
  v["videoKbps"] = loop.frames.empty() ? 0 : int(loopBytes * 8 * loop.fps / loop.frames.size() / 1000);
  v["battery"] = status_.battery;
  v["networkType"] = status_.networkType;
  v["signal"] = status_.signal;
  v["firmwareValue"] = Json::UInt(status_.firmware);
  v["slowKbps"] = shaping_.kbps;
  v["slowDelayMs"] = shaping_.delayMs;
  v["commandsReceived"] = Json::UInt(commands_.size());
  v["talking"] = talking_;
  v["linkRequests"] = Json::UInt64(linkRequests_.load());
  return v;
}

Json::Value SimCamera::Commands() const {
  std::lock_guard<std::mutex> guard(lock_);
  Json::Value list(Json::arrayValue);
  for (const ReceivedCommand& c : commands_) {
    Json::Value e;
    e["type"] = Json::UInt(c.type);
    e["size"] = Json::UInt(c.payload.size());
    e["payloadHex"] = HexText(c.payload.data(), std::min(c.payload.size(), kMaxPayloadShown));
    e["atMs"] = Json::Int64(c.atMs);
    list.append(e);
  }
  return list;
}

void SimCamera::ClearCommands() {
  std::lock_guard<std::mutex> guard(lock_);
  commands_.clear();
}
