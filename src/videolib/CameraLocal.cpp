// The connection thread of a local camera: its RTSP URL stands in for the
// link, and what arrives goes down the same pipeline (Dispatch, TakeSound)
// with the same states and the same RetrySchedule.  A wrong password ends
// the attempt as the link's does; every other failure is retried.
#include "util/Log.h"
#include "videolib/CameraObject.h"
#include "videolib/Clock.h"
#include "videolib/LibraryLog.h"
#include "videolib/RetrySchedule.h"
#include "videolib/RtspSource.h"

namespace videolib {

namespace {
// A local stream this far behind its own settled pace (StreamClock) is caught
// up with: its pictures are left out of decoding up to the next key picture.
// An RTSP server queues whatever the reader has not taken, so a decoder that
// cannot keep up (a busy machine) would otherwise show the cameras ever later.
constexpr int64_t kCatchUpBehindUs = 250'000;

int64_t NowMs() { return MonotonicUs() / 1000; }

int LinkStateOf(RtspOpen r) {
  switch (r) {
    case RtspOpen::Ok: return CONNECTION_STATE_CONNECTED;
    case RtspOpen::Unauthorized: return CONNECTION_STATE_WRONG_PASSWORD;
    case RtspOpen::TimedOut: return CONNECTION_STATE_TIMEOUT;
    default: return CONNECTION_STATE_REFUSED;
  }
}
}  // namespace

bool CameraObject::UseSecondStream(bool second) {
  if (!local_ || (second && local_->secondUrl.empty())) return false;
  if (useSecond_.exchange(second) != second) switchStream_ = true;
  return true;
}

void CameraObject::RunLocal() {
  RetrySchedule schedule(RandomJitter());
  bool everConnected = false;
  Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_CONNECTING, CHANNEL_STATE_NONE);
  for (;;) {
    if (stopRequested_) return;
    switchStream_ = false;
    const bool second = useSecond_ && !local_->secondUrl.empty();
    const std::string& url = second ? local_->secondUrl : local_->mainUrl;
    RtspSource source([this] { return StopRequested(); });
    const RtspOpen result = source.Open(url, local_->user, password_);
    if (stopRequested_) return;
    if (result == RtspOpen::Stopped) continue;  // a switch of streams came during the open
    const int state = LinkStateOf(result);
    if (state != CONNECTION_STATE_CONNECTED) {
      if (state != lastReportedLink_)
        LibraryLog(uid_, "connect", "videolib: local camera %s: %s", uid_.c_str(),
                   source.LastError().c_str());
      Report(STATUS_KIND_CONNECTION, state, CHANNEL_STATE_NONE);
      // The same credentials are refused again: the attempt ends, as for the link.
      if (state == CONNECTION_STATE_WRONG_PASSWORD) return;
      if (!WaitBackOff(schedule.AfterFailedTry(NowMs()))) return;
      continue;
    }
    Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_CONNECTED, CHANNEL_STATE_STARTING);
    if (everConnected) reconnects_.fetch_add(1);
    everConnected = true;
    schedule.Connected(NowMs());
    {
      std::lock_guard<std::mutex> guard(control_);
      retryNow_ = false;
    }
    const int64_t framesBefore = framesReceived_.load();
    skipToKey_ = false;
    StreamLocal(source);
    const bool streamed = framesReceived_.load() != framesBefore;
    decoder_.Reset();
    if (stopRequested_) return;
    if (switchStream_) {
      // Not an outage: the other stream is opened at once.
      std::lock_guard<std::mutex> guard(media_);
      gop_.Clear();
      continue;
    }
    LibraryLog(uid_, "stream lost", "videolib: stream of local camera %s lost: %s; trying again",
               uid_.c_str(), source.LastError().c_str());
    Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_DISCONNECTED, CHANNEL_STATE_LOST);
    CutRecordingAtOutage();
    if (!WaitBackOff(schedule.AfterLinkEnded(NowMs(), streamed))) return;
  }
}

void CameraObject::StreamLocal(RtspSource& source) {
  bool running = false;
  infoWindowStartUs_ = MonotonicUs();
  for (;;) {
    if (!running && wantStream_) {
      Report(STATUS_KIND_CONNECTION, CONNECTION_STATE_CONNECTED, CHANNEL_STATE_RUNNING);
      running = true;
    }
    bool recording;
    {
      std::lock_guard<std::mutex> guard(media_);
      recording = recorder_ != nullptr;
    }
    MediaUnitPtr unit;
    const RtspSource::Read read = source.Next(listening_ || recording, &unit);
    if (read == RtspSource::Read::Ended) return;
    const int64_t now = MonotonicUs();
    if (read == RtspSource::Read::Video) {
      if (const std::string why = source.TakeClockNotice(); !why.empty())
        LibraryLog(uid_, "stream stamps", "videolib: local camera %s: %s; arrival times stand in "
                   "for them", uid_.c_str(), why.c_str());
      framesReceived_.fetch_add(1);
      videoBytes_.fetch_add(int64_t(unit->Size()));
      ++windowFrames_;
      windowVideoBytes_ += int64_t(unit->Size());
      // Pictures are decoded only while someone wants the stream, as the
      // link only sends video then.  Recordings and the cache get every unit.
      if (wantStream_) {
        if (unit->keyFrame) skipToKey_ = false;
        else if (source.BehindUs() > kCatchUpBehindUs) skipToKey_ = true;
        if (skipToKey_) skippedBehind_.fetch_add(1);
        Dispatch(unit, !skipToKey_);
      }
    } else if (read == RtspSource::Read::Audio) {
      audioBytes_.fetch_add(int64_t(unit->samples.size()));
      windowAudioBytes_ += int64_t(unit->samples.size());
      TakeSound(unit, now);
      std::lock_guard<std::mutex> guard(callbacks_.lock);
      if (callbacks_.audioSample.fn) callbacks_.audioSample.fn(handle_, callbacks_.audioSample.user);
    }
    TickFrameInfo(now, false);
    if (switchStream_ || stopRequested_) return;
  }
}

}  // namespace videolib
