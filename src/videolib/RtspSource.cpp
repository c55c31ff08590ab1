/*
 * Wraps libavformat's RTSP demuxer. Open tries TCP first and falls back to UDP when the TCP answer
 * was NotRtsp. OpenWith builds the context with an interrupt callback, and PickStreams enables the
 * first H.264/H.265 video track and the first decodable audio track. Next then reads one packet at
 * a time: MakeVideo turns video into Annex B units, and MakeAudio turns sound into 8 kHz mono
 * samples. Every blocking call first sets deadlineUs_, which Interrupt checks together with the
 * stop function. Close frees all libav state; it runs before every open and after any failed open.
 */
#include "videolib/RtspSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "util/WallClock.h"
#include "videolib/AnnexB.h"
#include "videolib/Clock.h"
#include "videolib/UrlCredentials.h"

namespace videolib {

namespace {
// Output rate of every sound unit; MakeAudio's resampler converts each track to it.
constexpr int kSoundRate = 8000;
// Bound on stored parameter sets, whether from extradata or inline in a key picture; larger ones
// are ignored and the earlier set is kept.
constexpr size_t kMaxParameterSetBytes = 64u << 10;
// One decoded sound frame at most this long after resampling (a second).
constexpr int kMaxSoundSamples = kSoundRate;

std::string AvError(int rc) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(rc, text, sizeof text);
  return text;
}

// Maps an avformat_open_input failure to an RtspOpen. Any code not listed counts as NotRtsp, and
// only NotRtsp makes Open try again over UDP.
RtspOpen Classify(int rc) {
  switch (rc) {
    case AVERROR_HTTP_UNAUTHORIZED: return RtspOpen::Unauthorized;
    case AVERROR(ETIMEDOUT): return RtspOpen::TimedOut;
    case AVERROR(ECONNREFUSED):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETUNREACH):
    case AVERROR(EHOSTDOWN):
    case AVERROR(ENETDOWN):
    case AVERROR(EADDRNOTAVAIL):
      return RtspOpen::Unreachable;
    // libavformat reports a failed name lookup as EIO.
    case AVERROR(EIO): return RtspOpen::Unreachable;
    default: return RtspOpen::NotRtsp;
  }
}
}  // namespace

// These texts also begin the error_ lines OpenWith builds.
const char* RtspOpenName(RtspOpen result) {
  switch (result) {
    case RtspOpen::Ok: return "connected";
    case RtspOpen::Unauthorized: return "wrong user or password (401)";
    case RtspOpen::Unreachable: return "host unreachable";
    case RtspOpen::TimedOut: return "timed out";
    case RtspOpen::NotRtsp: return "not an RTSP stream";
    case RtspOpen::NoVideo: return "no video track";
    case RtspOpen::UnsupportedCodec: return "unsupported video codec";
    case RtspOpen::BadUrl: return "not an rtsp:// URL";
    case RtspOpen::Stopped: return "stopped";
  }
  return "?";
}

RtspSource::RtspSource(std::function<bool()> stopRequested)
    : stopRequested_(std::move(stopRequested)) {}

RtspSource::~RtspSource() { Close(); }

// libavformat polls this during blocking I/O; a nonzero return aborts the call with AVERROR_EXIT,
// which OpenWith and Next read as a time-out unless a stop was requested.
int RtspSource::Interrupt(void* opaque) {
  auto* self = static_cast<RtspSource*>(opaque);
  return (self->stopRequested_ && self->stopRequested_()) || MonotonicUs() > self->deadlineUs_;
}

// Each libav free function takes the pointer's address and nulls it, so Close may run any number
// of times: from Open, from OpenWith and from the destructor.
void RtspSource::Close() {
  av_packet_free(&packet_);
  avformat_close_input(&format_);
  swr_free(&resample_);
  av_frame_free(&audioFrame_);
  avcodec_free_context(&audio_);
  // PickStreams only takes a track while these are negative, so they are reset for the next open.
  videoStream_ = audioStream_ = -1;
}

RtspOpen RtspSource::Open(const std::string& url, const std::string& user,
                          const std::string& password, bool probe, int64_t openTimeoutUs) {
  Close();
  if (!IsRtspUrl(url)) {
    error_ = "not an rtsp:// URL: " + RedactUrl(url);
    return RtspOpen::BadUrl;
  }
  const std::string full = UrlWithUserInfo(url, user, password);
  RtspOpen result = OpenWith(full, "tcp", probe, openTimeoutUs);
  // A server that would not do interleaved TCP may still stream over UDP;
  // credentials, an unreachable host and a stop do not change with it.
  if (result == RtspOpen::NotRtsp) {
    // Kept so the final message shows both attempts, e.g. "…(TCP reason); over UDP: timed out
    // (…)".
    const std::string tcpError = error_;
    result = OpenWith(full, "udp", probe, openTimeoutUs);
    if (result != RtspOpen::Ok) error_ = tcpError + "; over UDP: " + error_;
  }
  // After a failed open nothing stays allocated and HasAudio is false.
  if (result != RtspOpen::Ok) Close();
  return result;
}

RtspOpen RtspSource::OpenWith(const std::string& url, const char* transport, bool probe,
                              int64_t timeoutUs) {
  // Needed because Open's UDP attempt reuses this object after the TCP attempt.
  Close();
  format_ = avformat_alloc_context();
  if (!format_) return RtspOpen::NotRtsp;
  // Set before opening, so the connect and the handshake can already be interrupted.
  format_->interrupt_callback.callback = &RtspSource::Interrupt;
  format_->interrupt_callback.opaque = this;
  const std::string socketTimeout = std::to_string(kReadTimeoutUs);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "rtsp_transport", transport, 0);
  // The socket time-out has had three names across libavformat versions.
  av_dict_set(&options, "timeout", socketTimeout.c_str(), 0);
  av_dict_set(&options, "stimeout", socketTimeout.c_str(), 0);
  av_dict_set(&options, "rw_timeout", socketTimeout.c_str(), 0);
  av_dict_set(&options, "user_agent", "Ravik", 0);
  av_dict_set(&options, "max_delay", "500000", 0);
  av_dict_set(&options, "reorder_queue_size", "64", 0);
  av_dict_set(&options, "probesize", "1000000", 0);
  // One second of analysis finds a live stream's frame rate (a camera at 5
  // pictures a second shows five); two seconds made a new camera's first
  // picture wait for no gain.
  av_dict_set(&options, "analyzeduration", "1000000", 0);
  // This deadline covers the whole open, including the probe below; Next replaces it with a
  // per-read deadline.
  deadlineUs_ = MonotonicUs() + timeoutUs;
  // Owned by format_ from here: avformat_open_input frees it on failure.
  int rc = avformat_open_input(&format_, url.c_str(), nullptr, &options);
  // libavformat leaves the options it did not use in the dictionary, e.g. whichever time-out names
  // this version does not know, so they are freed here.
  av_dict_free(&options);
  if (rc < 0) {
    // avformat_open_input has already freed the context on failure; nulling it keeps Close from
    // freeing it again.
    format_ = nullptr;
    // A stop takes precedence over whatever error the interrupted call returned.
    if (stopRequested_ && stopRequested_()) return RtspOpen::Stopped;
    // An interrupt that was not a stop is our own deadline.
    const RtspOpen result = rc == AVERROR_EXIT ? RtspOpen::TimedOut : Classify(rc);
    error_ = std::string(RtspOpenName(result)) + " (" + AvError(rc) + ")";
    return result;
  }
  if (probe) {
    rc = avformat_find_stream_info(format_, nullptr);
    if (stopRequested_ && stopRequested_()) return RtspOpen::Stopped;
    if (rc < 0) {
      error_ = "reading the stream failed (" + AvError(rc) + ")";
      // The context stays open here; Open's final Close releases it on any result other than Ok.
      return rc == AVERROR_EXIT ? RtspOpen::TimedOut : RtspOpen::NotRtsp;
    }
  }
  // One packet is reused by every Next call; its payload is released after each read.
  packet_ = av_packet_alloc();
  return PickStreams();
}

RtspOpen RtspSource::PickStreams() {
  // Tells UnsupportedCodec from NoVideo when no track is picked.
  bool otherVideo = false;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream* stream = format_->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    // Every track is discarded unless it is picked below, so libavformat drops the packets of
    // tracks nobody reads.
    stream->discard = AVDISCARD_ALL;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoStream_ < 0) {
      if (par->codec_id != AV_CODEC_ID_H264 && par->codec_id != AV_CODEC_ID_HEVC) {
        otherVideo = true;
        continue;
      }
      videoStream_ = int(i);
      codec_ = par->codec_id == AV_CODEC_ID_HEVC ? VideoCodec::H265 : VideoCodec::H264;
      stream->discard = AVDISCARD_DEFAULT;
      // Extradata gives the first parameter sets; oversized extradata is ignored.
      if (par->extradata && size_t(par->extradata_size) <= kMaxParameterSetBytes)
        parameterSets_ = ParameterSets(codec_, par->extradata, size_t(par->extradata_size));
      // When avg_frame_rate has no positive numerator, r_frame_rate is used instead.
      const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate
                                                             : stream->r_frame_rate;
      // Example: 25/1 gives 2500, and 30000/1001 gives 3000000 / 1001 = 2997; rates above 240 are
      // ignored.
      if (rate.num > 0 && rate.den > 0 && rate.num / rate.den <= 240)
        fps100_ = int(int64_t(rate.num) * 100 / rate.den);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioStream_ < 0 &&
               (par->codec_id == AV_CODEC_ID_AAC || par->codec_id == AV_CODEC_ID_PCM_MULAW ||
                par->codec_id == AV_CODEC_ID_PCM_ALAW) &&
               par->sample_rate > 0 && par->sample_rate <= 192000) {
      // A track that has no decoder, or whose decoder fails to open, is skipped; audioStream_
      // stays negative, so a later suitable track can still be picked.
      const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
      if (!decoder) continue;
      audio_ = avcodec_alloc_context3(decoder);
      if (avcodec_parameters_to_context(audio_, par) < 0 || avcodec_open2(audio_, decoder, nullptr) < 0) {
        avcodec_free_context(&audio_);
        continue;
      }
      audioFrame_ = av_frame_alloc();
      audioStream_ = int(i);
      stream->discard = AVDISCARD_DEFAULT;
    }
  }
  // Sound is optional; only a missing video track fails the open.
  if (videoStream_ >= 0) return RtspOpen::Ok;
  error_ = otherVideo ? "the video track is neither H.264 nor H.265" : "the stream has no video track";
  return otherVideo ? RtspOpen::UnsupportedCodec : RtspOpen::NoVideo;
}

int64_t RtspSource::CaptureUs(const AVPacket& packet, int stream) {
  // pts is preferred and dts stands in for it. With neither, the clock gets hasStamp false and a
  // streamUs of 0.
  const int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  const bool hasStamp = stamp != AV_NOPTS_VALUE;
  const int64_t streamUs =
      hasStamp ? av_rescale_q(stamp, format_->streams[stream]->time_base, AVRational{1, 1000000}) : 0;
  return clock_.Capture(hasStamp, streamUs, stream == videoStream_, WallClockUs());
}

RtspSource::Read RtspSource::Next(bool wantAudio, MediaUnitPtr* out) {
  // Cleared first, so every return other than Video or Audio leaves out empty.
  out->reset();
  if (!format_ || !packet_) return Read::Ended;
  // The deadline restarts for every packet, so the stream is lost only when a single read waits
  // longer than kReadTimeoutUs.
  deadlineUs_ = MonotonicUs() + kReadTimeoutUs;
  const int rc = av_read_frame(format_, packet_);
  if (rc < 0) {
    // A stop takes precedence over AVERROR_EXIT, which otherwise means the read deadline passed:
    // with 6000000 µs the text is "no data for 6 s".
    if (stopRequested_ && stopRequested_()) error_ = "stopped";
    else if (rc == AVERROR_EXIT) error_ = "no data for " + std::to_string(kReadTimeoutUs / 1000000) + " s";
    else error_ = AvError(rc);
    return Read::Ended;
  }
  Read result = Read::Nothing;
  if (packet_->stream_index == videoStream_ && packet_->size > 0) {
    // An oversized unit is dropped while the stream goes on: Next returns Nothing, and error_
    // records the drop.
    if (size_t(packet_->size) > kMaxUnitBytes) {
      error_ = "a video unit of " + std::to_string(packet_->size) + " bytes was dropped";
    } else if ((*out = MakeVideo(*packet_))) {
      result = Read::Video;
    }
  } else if (packet_->stream_index == audioStream_ && wantAudio && packet_->size > 0) {
    if ((*out = MakeAudio(*packet_))) result = Read::Audio;
  }
  // Releases the payload once its data has been used, ready for the next av_read_frame.
  av_packet_unref(packet_);
  return result;
}

MediaUnitPtr RtspSource::MakeVideo(const AVPacket& packet) {
  auto unit = std::make_shared<MediaUnit>();
  unit->kind = MediaUnit::Video;
  unit->codec = codec_;
  unit->receiptTimeUs = MonotonicUs();
  unit->captureTimeUs = CaptureUs(packet, videoStream_);
  const uint8_t* data = packet.data;
  const size_t size = size_t(packet.size);
  unit->keyFrame = HasKeyPicture(codec_, data, size);
  std::vector<uint8_t> inline_;
  if (unit->keyFrame) {
    inline_ = ParameterSets(codec_, data, size);
    // Inline sets replace the stored ones, so later key pictures that lack them get the newest
    // sets.
    if (!inline_.empty() && inline_.size() <= kMaxParameterSetBytes) parameterSets_ = inline_;
  }
  // A key picture without its parameter sets (many servers send them only in
  // the session description) gets them in front: decoders starting there,
  // recordings and their files all need them with it.
  const bool prefix = unit->keyFrame && inline_.empty() && !parameterSets_.empty();
  // Example: 40 bytes of stored sets and a 5000-byte key picture give a total of 5040, followed by
  // AV_INPUT_BUFFER_PADDING_SIZE bytes.
  const size_t total = (prefix ? parameterSets_.size() : 0) + size;
  unit->padding = AV_INPUT_BUFFER_PADDING_SIZE;
  unit->bytes.reserve(total + unit->padding);
  if (prefix) unit->bytes.assign(parameterSets_.begin(), parameterSets_.end());
  unit->bytes.insert(unit->bytes.end(), data, data + size);
  // The padding is zero-filled, as libavcodec requires past the end of input data.
  unit->bytes.resize(total + unit->padding, 0);
  unit->copies = 1;
  return unit;
}

MediaUnitPtr RtspSource::MakeAudio(const AVPacket& packet) {
  // All frames decoded from one packet go into a single unit.
  if (!audio_ || avcodec_send_packet(audio_, &packet) < 0) return nullptr;
  auto unit = std::make_shared<MediaUnit>();
  unit->kind = MediaUnit::Audio;
  unit->receiptTimeUs = MonotonicUs();
  unit->captureTimeUs = CaptureUs(packet, audioStream_);
  while (avcodec_receive_frame(audio_, audioFrame_) == 0) {
    if (!resample_) {
      // The resampler is built from the first decoded frame's layout, sample format and rate, and
      // kept for the rest of the stream.
      AVChannelLayout mono;
      av_channel_layout_default(&mono, 1);
      if (swr_alloc_set_opts2(&resample_, &mono, AV_SAMPLE_FMT_S16, kSoundRate,
                              &audioFrame_->ch_layout, AVSampleFormat(audioFrame_->format),
                              audioFrame_->sample_rate, 0, nullptr) < 0 ||
          swr_init(resample_) < 0) {
        swr_free(&resample_);
        av_frame_unref(audioFrame_);
        audioStream_ = -1;  // a layout we cannot convert: the stream goes on without sound
        error_ = "the sound track cannot be converted";
        return nullptr;
      }
    }
    // swr_get_out_samples gives an upper bound for this frame plus anything buffered, capped at
    // one second.
    const int room = std::min(kMaxSoundSamples, swr_get_out_samples(resample_, audioFrame_->nb_samples));
    if (room > 0) {
      const size_t at = unit->samples.size();
      // A unit never holds more than kMaxSoundSamples; collecting stops once the next frame could
      // pass that.
      if (at + size_t(room) > size_t(kMaxSoundSamples)) break;
      unit->samples.resize(at + size_t(room));
      uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(unit->samples.data() + at)};
      const int done = swr_convert(resample_, outPlanes, room,
                                   const_cast<const uint8_t**>(audioFrame_->extended_data),
                                   audioFrame_->nb_samples);
      // swr_convert returns the samples it actually wrote, which may be fewer than room; a
      // negative result leaves the unit at its earlier size.
      unit->samples.resize(at + size_t(std::max(done, 0)));
    }
    av_frame_unref(audioFrame_);
  }
  // A packet that yielded no samples gives no unit, and Next returns Nothing.
  if (unit->samples.empty()) return nullptr;
  return unit;
}

}  // namespace videolib
