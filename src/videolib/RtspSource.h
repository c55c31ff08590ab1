#pragma once
// A local camera's stream through libavformat's RTSP client: opens the URL
// (interleaved TCP first, UDP when the server will not do TCP), with the
// user's name and password put into the URL only on the way in (basic and
// digest authentication are libavformat's, and so are the keep-alives), and
// hands out what arrives as media units: H.264 or H.265 access units in
// Annex B, each key picture carrying its parameter sets, and sound decoded
// (AAC, G.711) to the 8 kHz mono the rest of the library uses.
//
// Every blocking call is bounded twice: by libavformat's own socket time-outs
// and by an interrupt callback that watches the owner's stop request and a
// deadline of our own, so a stop never waits for a network time-out.
//
// The peer is not trusted: units larger than kMaxUnitBytes are dropped, the
// parameter sets and sound buffers are bounded, and picture sizes are bounded
// by the decoder.
//
// Threads: one owner thread; the stop function is called from it (inside
// libavformat) and must be cheap and thread-safe.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "videolib/MediaUnit.h"
#include "videolib/StreamClock.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace videolib {

enum class RtspOpen {
  Ok,
  Unauthorized,      // the server answered 401 to the credentials
  Unreachable,       // refused, no route, unknown host
  TimedOut,          // no answer within the time allowed
  NotRtsp,           // answered, but not as an RTSP server with a stream at this path
  NoVideo,           // a stream without a video track
  UnsupportedCodec,  // a video track, but neither H.264 nor H.265
  BadUrl,            // not an rtsp:// URL
  Stopped,           // the owner asked to stop
};
const char* RtspOpenName(RtspOpen result);

class RtspSource {
 public:
  static constexpr size_t kMaxUnitBytes = 8u << 20;
  static constexpr int64_t kOpenTimeoutUs = 8'000'000;  // connect, DESCRIBE, SETUP, PLAY
  static constexpr int64_t kReadTimeoutUs = 6'000'000;  // silence before the stream counts as lost

  explicit RtspSource(std::function<bool()> stopRequested);
  ~RtspSource();
  RtspSource(const RtspSource&) = delete;
  RtspSource& operator=(const RtspSource&) = delete;

  // probe: also read the stream's frame rate (slower; for the add dialog).
  RtspOpen Open(const std::string& url, const std::string& user, const std::string& password,
                bool probe = false, int64_t openTimeoutUs = kOpenTimeoutUs);
  // What went wrong last, for a log line (URLs in it redacted).
  const std::string& LastError() const { return error_; }
  VideoCodec Codec() const { return codec_; }
  bool HasAudio() const { return audioStream_ >= 0; }
  // Frames per second times 100 as the stream declares it (probe only); 0 when unknown.
  int FpsTimes100() const { return fps100_; }

  enum class Read { Video, Audio, Nothing, Ended };
  // The next unit, its receipt time our monotonic clock; Nothing for packets
  // of no use (or sound while !wantAudio).  Ended: the stream is over
  // (closed, timed out, stopped); LastError says why.
  Read Next(bool wantAudio, MediaUnitPtr* out);
  // How far the stream's newest picture arrived behind the stream's own
  // settled delay (StreamClock): it grows when the reader falls behind a
  // server that queues for it, not with an encoder's constant delay.
  int64_t BehindUs() const { return clock_.BehindUs(); }
  // Why arrival times replaced the stream's stamps, once; "" otherwise.
  std::string TakeClockNotice() { return clock_.TakeNotice(); }

 private:
  static int Interrupt(void* self);
  RtspOpen OpenWith(const std::string& url, const char* transport, bool probe, int64_t timeoutUs);
  RtspOpen PickStreams();
  void Close();
  MediaUnitPtr MakeVideo(const AVPacket& packet);
  MediaUnitPtr MakeAudio(const AVPacket& packet);
  int64_t CaptureUs(const AVPacket& packet, int stream);

  std::function<bool()> stopRequested_;
  int64_t deadlineUs_ = 0;
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  VideoCodec codec_ = VideoCodec::H264;
  int fps100_ = 0;
  std::vector<uint8_t> parameterSets_;  // latest seen (SDP or inline), bounded
  AVCodecContext* audio_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  SwrContext* resample_ = nullptr;
  StreamClock clock_;  // capture times and lateness
  std::string error_;
};

}  // namespace videolib
