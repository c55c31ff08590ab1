/*
 * Drives one signed-in client link for a simulated camera on two threads. Run reads the client's
 * messages on the caller's thread and turns them into flag changes or queued IOCtrl answers under
 * lock_, then notifies wake_. SenderLoop, started by Run, takes a snapshot of that state each turn
 * and sends status, due answers, paced video frames, tone audio and keep-alives, then sleeps until
 * the earliest deadline or a change. Every writer sets changed_ before notifying, so a change made
 * while the sender is busy still cuts its next wait short. Run joins the sender before it returns.
 */
#include "SimCameraSession.h"

#include <algorithm>
#include <chrono>

#include "link/G711.h"
#include "link/LinkSocket.h"
#include "util/Log.h"
#include "util/WallClock.h"

namespace {
constexpr int kAudioPacketSamples = 160;  // 20 ms of 8 kHz G.711
constexpr int64_t kAudioPacketUs = 20000;
// The sender sends a KeepAlive once nothing has gone out for this long; the reader closes the link
// once nothing has come in for kDeadAfterMs.
constexpr int64_t kKeepAliveMs = 2000;
constexpr int64_t kDeadAfterMs = 10000;
// A camera that falls this far behind its frame clock (slow network) skips
// to the next key frame rather than sending stale pictures.
constexpr int64_t kMaxLagUs = 1000000;

// Monotonic microseconds for frame pacing and the shaping budget; capture stamps use WallClockUs
// instead.
int64_t SteadyUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SimCameraSession::SimCameraSession(std::shared_ptr<SimCamera> camera,
                                   std::unique_ptr<LinkConnection> link)
    : camera_(std::move(camera)), link_(std::move(link)) {}

SimCameraSession::~SimCameraSession() {
  Drop(false);
  if (sender_.joinable()) sender_.join();
}

// A silent drop only sets silent_: the sender parks until stopping_, Run ignores further messages,
// and the socket stays open, so the client sees a camera that stops talking. changed_ is set under
// the lock before the notify, so a sender that is between waits does not miss the change.
void SimCameraSession::Drop(bool silent) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (silent) {
      silent_ = true;
    } else {
      stopping_ = true;
    }
    changed_ = true;
  }
  wake_.notify_all();
  // Without a Bye: to the client this looks like a camera that went away.
  if (!silent) link_->Abort();
}

void SimCameraSession::Wake() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    statusDirty_ = true;
    changed_ = true;
  }
  wake_.notify_all();
}

void SimCameraSession::Run() {
  sender_ = std::thread([this] { SenderLoop(); });
  LinkMessage m;
  for (;;) {
    // The one-second timeout means stopping_ and the dead-client check are looked at even when the
    // client sends nothing.
    auto r = link_->Read(&m, 1000);
    if (r == LinkConnection::ReadResult::Closed) break;
    bool silent;
    {
      std::lock_guard<std::mutex> guard(lock_);
      silent = silent_;
      if (stopping_) break;
    }
    if (r == LinkConnection::ReadResult::Timeout) {
      // A silenced camera still notices a client that has long given up.
      if (LinkNowMs() - link_->LastReceiveMs() > (silent ? 3 * kDeadAfterMs : kDeadAfterMs)) {
        link_->Close(LinkByeReason::Timeout, "client silent for too long");
        break;
      }
      continue;
    }
    // A silenced session still reads each message but does nothing with it.
    if (!silent) HandleMessage(m);
  }
  {
    // Setting stopping_ here makes the sender leave however the reader ended, and the join comes
    // before Abort so the sender is done with link_ by then.
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  sender_.join();
  link_->Abort();
}

void SimCameraSession::HandleMessage(const LinkMessage& m) {
  std::string why;
  switch (m.Type()) {
    case LinkMsgType::StartVideo:
    case LinkMsgType::StopVideo: {
      std::lock_guard<std::mutex> guard(lock_);
      // Only the flag changes here; SenderLoop notices the off-to-on edge and restarts that
      // stream's clock, so a repeated StartVideo restarts nothing.
      videoOn_ = m.Type() == LinkMsgType::StartVideo;
      changed_ = true;
      break;
    }
    case LinkMsgType::StartAudio:
    case LinkMsgType::StopAudio: {
      std::lock_guard<std::mutex> guard(lock_);
      audioOn_ = m.Type() == LinkMsgType::StartAudio;
      changed_ = true;
      break;
    }
    case LinkMsgType::StartTalk:
      camera_->StartTalk();
      break;
    case LinkMsgType::StopTalk:
      camera_->StopTalk();
      break;
    case LinkMsgType::AudioFrame: {
      LinkAudioFrameView audio;
      if (!ParseAudioFrame(m, &audio, &why)) {
        link_->Close(LinkByeReason::ProtocolError, why);
        return;
      }
      // Each G.711 byte decodes to one 16-bit sample, so pcm holds audio.size samples.
      int16_t pcm[kLinkMaxAudioBytes];
      for (size_t i = 0; i < audio.size; ++i)
        pcm[i] = audio.codec == LinkAudioCodec::G711A ? G711DecodeA(audio.data[i])
                                                     : G711DecodeMu(audio.data[i]);
      camera_->AddTalkAudio(pcm, audio.size);
      break;
    }
    case LinkMsgType::IoCtrl:
      HandleIoCtrl(m);
      break;
    case LinkMsgType::Bye:
      // A client's Bye gets no Bye back; the link is aborted.
      link_->Abort();
      break;
    case LinkMsgType::KeepAlive:
      break;
    default:
      // Any other type, camera-to-client ones included, closes the link as a protocol error, and
      // the return skips the notify.
      why = std::string("unexpected ") + LinkTypeName(m.type) + " from the client";
      WriteLog("sim camera %s: %s", camera_->Config().uid.c_str(), why.c_str());
      link_->Close(LinkByeReason::ProtocolError, why);
      return;
  }
  // Wakes the sender; its wait ends only on changed_, which the cases that alter what it sends
  // have already set.
  wake_.notify_all();
}

void SimCameraSession::HandleIoCtrl(const LinkMessage& m) {
  LinkIoCtrlView io;
  std::string why;
  if (!ParseIoCtrl(m, &io, &why)) {
    link_->Close(LinkByeReason::ProtocolError, why);
    return;
  }
  SimCameraActions actions;
  // The camera model answers the request and may ask for side effects in actions. Each answer is
  // encoded here and queued with its due time, so the sender thread, not this reader, sends it.
  std::vector<SimIoAnswer> answers = camera_->HandleIoCtrl(io.type, io.data, io.size, &actions);
  // Only 0 and 1 are taken as qualities; any other value leaves the quality unchanged.
  if (actions.streamQuality == 0 || actions.streamQuality == 1)
    camera_->SetQuality(actions.streamQuality);

  int64_t now = LinkNowMs();
  int64_t lastDue = now;
  std::lock_guard<std::mutex> guard(lock_);
  for (const SimIoAnswer& a : answers) {
    Pending p;
    // A negative delay counts as zero, so that answer is due at once.
    p.dueMs = now + std::max(0, a.delayMs);
    if (!EncodeIoCtrl(a.type, a.payload.data(), a.payload.size(), p.frame)) {
      WriteLog("sim camera %s: answer 0x%x too large, not sent", camera_->Config().uid.c_str(),
               unsigned(a.type));
      continue;
    }
    lastDue = std::max(lastDue, p.dueMs);
    pending_.push_back(std::move(p));
  }
  // The rejoin marker is due 50 ms after the latest answer: answers due at now+0 and now+300 put
  // it at now+350. Its empty frame is what SenderLoop treats as a drop.
  if (actions.dropLinkAndRejoin) {
    // After the answers, as a camera that applies a Wi-Fi change would.
    pending_.push_back({lastDue + 50, {}, std::max(0, actions.rejoinAfterMs)});
  }
  // The sender only looks at the front, so pending_ must stay ordered by dueMs; stable_sort keeps
  // answers with equal times in the order the camera gave them.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return a.dueMs < b.dueMs; });
  changed_ = true;
}

// Each send reserves bytes*8000/kbps microseconds, starting at the later of now and the end of the
// previous reservation. At 800 kbps a 10,000-byte frame holds the link for 100,000 µs, so the next
// send waits until then. Returns false when a drop ends the wait or when Send fails.
bool SimCameraSession::SendShaped(const LinkBytes& bytes) {
  SimShaping shaping = camera_->Shaping();
  if (shaping.kbps > 0) {
    int64_t now = SteadyUs();
    int64_t start = std::max(now, sendAllowedUs_);
    if (start > now) {
      // Waits on the session's wake-up so that a drop ends the wait at once.
      std::unique_lock<std::mutex> guard(lock_);
      auto until = std::chrono::steady_clock::time_point(std::chrono::microseconds(start));
      // A true predicate means the session is ending, so the bytes are not sent.
      if (wake_.wait_until(guard, until, [this] { return stopping_ || silent_; })) return false;
    }
    sendAllowedUs_ = start + int64_t(bytes.size()) * 8000 / shaping.kbps;
  }
  return link_->Send(bytes);
}

bool SimCameraSession::SendVideoFrame(int64_t schedUs, int64_t nowUs) {
  const SimVideoFrame& f = loop_->frames[loopIndex_];
  LinkVideoFrameView v;
  v.keyFrame = f.keyFrame;
  v.width = uint16_t(loop_->width);
  v.height = uint16_t(loop_->height);
  v.fps = uint8_t(loop_->fps);
  v.sequence = sequence_++;
  // The stamp is moved back by how late the frame goes out: sent 30 ms after its slot, it claims a
  // capture 30 ms before now.
  v.captureTimeUs = uint64_t(WallClockUs()) - uint64_t(std::max<int64_t>(0, nowUs - schedUs));
  v.data = f.data.data();
  v.size = f.data.size();
  out_.clear();
  EncodeVideoFrame(v, out_);
  // The index wraps at the loop's end, so the video repeats for as long as it is on.
  loopIndex_ = (loopIndex_ + 1) % loop_->frames.size();
  return SendShaped(out_);
}

bool SimCameraSession::SendAudioPacket(int64_t schedUs, int64_t nowUs) {
  const std::vector<uint8_t>& tone = camera_->ToneMu();
  uint8_t samples[kAudioPacketSamples];
  for (int i = 0; i < kAudioPacketSamples; ++i) {
    samples[i] = tone[tonePos_];
    tonePos_ = (tonePos_ + 1) % tone.size();
  }
  LinkAudioFrameView a;
  a.codec = LinkAudioCodec::G711Mu;
  a.captureTimeUs = uint64_t(WallClockUs()) - uint64_t(std::max<int64_t>(0, nowUs - schedUs));
  a.data = samples;
  a.size = kAudioPacketSamples;
  out_.clear();
  EncodeAudioFrame(a, out_);
  return SendShaped(out_);
}

// Each turn copies the shared state under the lock and then sends without holding it, so shaping
// waits do not hold up the reader. Video and audio each keep a start time and a count, and slot n
// is due at start + n × period plus the shaping delay, so send jitter does not make the timing
// drift.
void SimCameraSession::SenderLoop() {
  bool videoWasOn = false, audioWasOn = false;
  int currentQuality = -1;
  std::vector<Pending> due;
  for (;;) {
    bool video, audio, statusDirty;
    int64_t nowMs = LinkNowMs();
    {
      std::unique_lock<std::mutex> guard(lock_);
      // A silenced session parks here until stopping_, and nothing more is sent.
      if (silent_) wake_.wait(guard, [this] { return stopping_; });
      if (stopping_) return;
      // Cleared before the snapshot: any change made after this point sets it again and ends the
      // coming wait early.
      changed_ = false;
      video = videoOn_;
      audio = audioOn_;
      statusDirty = statusDirty_;
      statusDirty_ = false;
      due.clear();
      // Only answers that are due leave the queue; the later ones stay and bound the next wait.
      while (!pending_.empty() && pending_.front().dueMs <= nowMs) {
        due.push_back(std::move(pending_.front()));
        pending_.pop_front();
      }
    }
    bool ok = true;
    const int64_t delayUs = int64_t(camera_->Shaping().delayMs) * 1000;

    // statusDirty_ starts true, so the first turn always sends a status.
    if (statusDirty || nowMs >= nextStatusMs_) {
      out_.clear();
      EncodeStatus(camera_->Status(), out_);
      // Once a send fails, ok stops the sends after it, and the failure is handled once at the end
      // of the turn.
      ok = ok && SendShaped(out_);
      nextStatusMs_ = nowMs + camera_->Config().statusIntervalMs;
    }
    for (Pending& p : due) {
      if (p.frame.empty()) {
        // The rejoin marker: the camera goes unreachable for at least 1 ms and this thread ends,
        // so answers after it in the same batch are not sent.
        camera_->MakeUnreachable(std::max(1, p.rejoinAfterMs));
        return;
      }
      ok = ok && SendShaped(p.frame);
    }

    int64_t now = SteadyUs();
    int64_t nextUs = now + kKeepAliveMs * 1000;
    if (video) {
      int quality = camera_->Quality();
      // A quality change restarts on frame 0 of the new loop but keeps the frame clock; only an
      // off-to-on edge resets the clock.
      if (!videoWasOn || quality != currentQuality) {
        // Every (re)start begins on the loop's first frame, a key frame.
        loop_ = camera_->Loop(quality);
        loopIndex_ = 0;
        currentQuality = quality;
        if (!videoWasOn) {
          videoStartUs_ = now;
          videoCount_ = 0;
        }
      }
      // At 25 fps, frame 10 is due 400,000 µs after videoStartUs_.
      int64_t sched = videoStartUs_ + videoCount_ * 1000000 / loop_->fps;
      if (ok && now >= sched + delayUs) {
        // After a restart the slot is exactly due. The key-frame search below only ends if the
        // loop holds at least one key frame.
        if (now - (sched + delayUs) > kMaxLagUs) {
          videoStartUs_ = now - delayUs;
          videoCount_ = 0;
          sched = videoStartUs_;
          while (!loop_->frames[loopIndex_].keyFrame)
            loopIndex_ = (loopIndex_ + 1) % loop_->frames.size();
        }
        ok = SendVideoFrame(sched, now);
        ++videoCount_;
        // The next slot, worked out after counting this frame, bounds the coming wait.
        sched = videoStartUs_ + videoCount_ * 1000000 / loop_->fps;
      }
      nextUs = std::min(nextUs, sched + delayUs);
    }
    videoWasOn = video;

    if (audio) {
      if (!audioWasOn) {
        audioStartUs_ = now;
        audioCount_ = 0;
      }
      int64_t sched = audioStartUs_ + audioCount_ * kAudioPacketUs;
      if (ok && now >= sched + delayUs) {
        if (now - (sched + delayUs) > kMaxLagUs) {
          audioStartUs_ = now - delayUs;
          audioCount_ = 0;
          sched = audioStartUs_;
        }
        ok = SendAudioPacket(sched, now);
        ++audioCount_;
        sched = audioStartUs_ + audioCount_ * kAudioPacketUs;
      }
      nextUs = std::min(nextUs, sched + delayUs);
    }
    audioWasOn = audio;

    // Checked after every other send, so any frame or status counts as traffic and a keep-alive
    // only fills the gaps.
    if (ok && LinkNowMs() - link_->LastSendMs() >= kKeepAliveMs) {
      out_.clear();
      EncodeEmpty(LinkMsgType::KeepAlive, out_);
      ok = SendShaped(out_);
    }
    if (!ok) {
      link_->Abort();
      return;
    }

    std::unique_lock<std::mutex> guard(lock_);
    // The wait ends at the first of the next frame or packet, the next status, the first pending
    // answer, or kKeepAliveMs from now; changed_ or stopping_ ends it sooner.
    nextUs = std::min(nextUs, (nextStatusMs_)*1000);
    if (!pending_.empty()) nextUs = std::min(nextUs, pending_.front().dueMs * 1000);
    auto until = std::chrono::steady_clock::time_point(std::chrono::microseconds(nextUs));
    wake_.wait_until(guard, until, [this] { return changed_ || stopping_; });
  }
}
