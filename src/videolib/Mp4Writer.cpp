#include "videolib/Mp4Writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "util/Log.h"
#include "videolib/AnnexB.h"
#include "videolib/SpsReorder.h"

namespace videolib {

namespace {
constexpr int kAudioRate = 8000;
// Video runs ahead of audio by more than this when the camera sends no sound:
// the gap is filled with silence so the audio track always covers the file.
constexpr int64_t kAudioGapUs = 1000000;
// Silence is handed to the encoder in pieces of this many samples, so a fill
// never allocates in proportion to a gap.
constexpr size_t kSilenceChunk = 4096;
// Units waiting for their presentation stamp hold at most this much; past it
// they are placed at once (a stream with huge pictures and a deep reorder).
constexpr size_t kMaxUnplacedBytes = 32u << 20;

// The errno behind a libav error code; EIO for one that is not an errno.
int ErrnoOf(int rc) {
  const int e = -rc;
  return e > 0 && e < 4096 ? e : EIO;
}

std::string AvError(int rc) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(rc, text, sizeof text);
  return text;
}
}  // namespace

Mp4Writer::~Mp4Writer() { Close(); }

int Mp4Writer::ErrorCode() const { return error_; }

bool Mp4Writer::Open(const std::string& path, const MediaUnit& first, int width, int height) {
  path_ = path;
  const std::vector<uint8_t> parameterSets = ParameterSets(first.codec, first.Data(), first.Size());
  if (first.kind != MediaUnit::Video || parameterSets.empty()) {
    WriteLog("videolib: a recording must start at a key frame with parameter sets");
    return false;
  }
  int rc = avformat_alloc_output_context2(&format_, nullptr, "mp4", path.c_str());
  if (rc < 0 || !format_) {
    WriteLog("videolib: cannot create MP4 context: %s", AvError(rc).c_str());
    return false;
  }
  video_ = avformat_new_stream(format_, nullptr);
  video_->time_base = {1, 90000};
  AVCodecParameters* vp = video_->codecpar;
  vp->codec_type = AVMEDIA_TYPE_VIDEO;
  if (first.codec == VideoCodec::H265) {
    vp->codec_id = AV_CODEC_ID_HEVC;
    // hvc1: parameter sets only in the sample description, the tag Apple's
    // and most other players ask for (hev1 is refused by some).
    vp->codec_tag = MKTAG('h', 'v', 'c', '1');
  } else {
    vp->codec_id = AV_CODEC_ID_H264;
  }
  vp->width = width;
  vp->height = height;
  vp->extradata = static_cast<uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(vp->extradata, parameterSets.data(), parameterSets.size());
  vp->extradata_size = int(parameterSets.size());

  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!aac) {
    WriteLog("videolib: no AAC encoder in libavcodec");
    return false;
  }
  aac_ = avcodec_alloc_context3(aac);
  aac_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  aac_->sample_rate = kAudioRate;
  av_channel_layout_default(&aac_->ch_layout, 1);
  aac_->bit_rate = 24000;
  aac_->time_base = {1, kAudioRate};
  aac_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(aac_, aac, nullptr)) < 0) {
    WriteLog("videolib: cannot open the AAC encoder: %s", AvError(rc).c_str());
    return false;
  }
  audio_ = avformat_new_stream(format_, nullptr);
  audio_->time_base = {1, kAudioRate};
  avcodec_parameters_from_context(audio_->codecpar, aac_);
  audioFrame_ = av_frame_alloc();
  audioFrame_->format = AV_SAMPLE_FMT_FLTP;
  audioFrame_->sample_rate = kAudioRate;
  av_channel_layout_default(&audioFrame_->ch_layout, 1);
  audioFrame_->nb_samples = aac_->frame_size;
  av_frame_get_buffer(audioFrame_, 0);

  if ((rc = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    WriteLog("videolib: cannot create recording file %s: %s", path.c_str(), AvError(rc).c_str());
    error_ = ErrnoOf(rc);
    return false;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  av_dict_set(&options, "frag_duration", "500000", 0);
  format_->flush_packets = 1;
  format_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
  rc = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (rc < 0) {
    WriteLog("videolib: cannot write MP4 header to %s: %s", path.c_str(), AvError(rc).c_str());
    error_ = ErrnoOf(rc);
    return false;
  }
  headerWritten_ = true;
  wholeBytes_ = headerBytes_ = avio_tell(format_->pb);
  held_ = av_packet_alloc();
  const int depth = ReorderDepthOf(first.codec, parameterSets.data(), parameterSets.size());
  timeline_.emplace(depth);
  order_ = std::make_unique<PresentationOrder>(first.codec, depth);
  return WriteVideo(first);
}

bool Mp4Writer::Write(const MediaUnit& unit) {
  if (!headerWritten_ || error_) return false;
  if (unit.kind == MediaUnit::Video) return WriteVideo(unit);
  if (!audioStarted_) {
    // Place the first sound where it belongs on the video's time line (which
    // bounds it, whatever the stamp), less the encoder's priming delay that
    // players sound before the first sample.
    audioStarted_ = true;
    const int64_t offset =
        timeline_->Map(unit.captureTimeUs) * kAudioRate / 1000000 - aac_->initial_padding;
    if (offset < 0) {
      const size_t skip = size_t(std::min<int64_t>(-offset, int64_t(unit.samples.size())));
      return WriteAudio(unit.samples.data() + skip, unit.samples.size() - skip);
    }
    if (!WriteSilence(offset - audioSamples_ - int64_t(pending_.size()))) return false;
  }
  return WriteAudio(unit.samples.data(), unit.samples.size());
}

bool Mp4Writer::WriteVideo(const MediaUnit& unit) {
  // Sound placed before the first picture's stamp is known goes where that
  // picture's own stamp says.
  timeline_->Start(unit.captureTimeUs);
  AVPacket* packet = av_packet_alloc();
  if (!packet || av_new_packet(packet, int(unit.Size())) < 0) {
    av_packet_free(&packet);
    return false;
  }
  std::memcpy(packet->data, unit.Data(), unit.Size());
  if (unit.keyFrame) packet->flags |= AV_PKT_FLAG_KEY;
  unplaced_.push_back(packet);
  unplacedBytes_ += unit.Size();
  order_->Push(unit.Data(), unit.Size(), unit.keyFrame, unit.captureTimeUs);
  if (unplacedBytes_ > kMaxUnplacedBytes) order_->Flush();
  return PlaceKnown();
}

bool Mp4Writer::PlaceKnown() {
  int64_t stampUs = 0;
  while (!unplaced_.empty() && order_->Pop(&stampUs)) {
    AVPacket* packet = unplaced_.front();
    unplaced_.pop_front();
    unplacedBytes_ -= size_t(packet->size);
    const bool ok = Place(packet, stampUs);
    av_packet_free(&packet);
    if (!ok) return false;
  }
  return true;
}

bool Mp4Writer::Place(AVPacket* packet, int64_t stampUs) {
  const VideoTimeline::Stamp stamp = timeline_->Next(stampUs);
  if (stamp.discontinuity && discontinuities_++ == 0)
    WriteLog("videolib: the camera clock jumped by %lld ms in %s; the recording continues "
             "without the gap",
             (long long)(stamp.jumpUs / 1000), path_.c_str());
  if (held_->data) {
    held_->duration = stamp.dtsUs - held_->dts;
    if (!Emit(held_, video_, 1000000)) return false;
  }
  av_packet_unref(held_);
  av_packet_move_ref(held_, packet);
  held_->pts = stamp.ptsUs;
  held_->dts = stamp.dtsUs;
  // No sound for a while: keep the audio track level with the picture.
  const int64_t audioUs = (audioSamples_ + int64_t(pending_.size())) * 1000000 / kAudioRate;
  if (stamp.dtsUs - audioUs > kAudioGapUs)
    return WriteSilence((stamp.dtsUs - audioUs - kAudioGapUs / 5) * kAudioRate / 1000000);
  return true;
}

bool Mp4Writer::WriteSilence(int64_t count) {
  static const int16_t kZeros[kSilenceChunk] = {};
  while (count > 0) {
    const size_t n = size_t(std::min<int64_t>(count, int64_t(kSilenceChunk)));
    if (!WriteAudio(kZeros, n)) return false;
    count -= int64_t(n);
  }
  return true;
}

bool Mp4Writer::WriteAudio(const int16_t* samples, size_t count) {
  pending_.insert(pending_.end(), samples, samples + count);
  const size_t frame = size_t(aac_->frame_size);
  size_t used = 0;
  while (pending_.size() - used >= frame) {
    if (!EncodeAudioFrame(pending_.data() + used, int(frame))) return false;
    used += frame;
  }
  pending_.erase(pending_.begin(), pending_.begin() + used);
  return true;
}

bool Mp4Writer::EncodeAudioFrame(const int16_t* samples, int count) {
  if (av_frame_make_writable(audioFrame_) < 0) return false;
  float* out = reinterpret_cast<float*>(audioFrame_->data[0]);
  for (int i = 0; i < count; ++i) out[i] = samples[i] / 32768.0f;
  audioFrame_->nb_samples = count;
  // The encoder's priming delay shifted forward, so the track starts at 0 and
  // the file has no negative time stamps (players disagree about those).
  audioFrame_->pts = audioSamples_ + aac_->initial_padding;
  audioSamples_ += count;
  if (avcodec_send_frame(aac_, audioFrame_) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  const bool ok = Drain(packet);
  av_packet_free(&packet);
  return ok;
}

bool Mp4Writer::Drain(AVPacket* packet) {
  while (avcodec_receive_packet(aac_, packet) == 0) {
    if (!Emit(packet, audio_, kAudioRate)) return false;
  }
  return true;
}

bool Mp4Writer::Emit(AVPacket* packet, AVStream* stream, int64_t timeBaseDen) {
  if (error_) {
    av_packet_unref(packet);
    return false;
  }
  av_packet_rescale_ts(packet, AVRational{1, int(timeBaseDen)}, stream->time_base);
  packet->stream_index = stream->index;
  const int rc = av_write_frame(format_, packet);
  av_packet_unref(packet);
  if (rc < 0) {
    WriteLog("videolib: writing %s failed: %s; the recording stops", path_.c_str(),
             AvError(rc).c_str());
    error_ = ErrnoOf(rc);
    return false;
  }
  // Fragments reach the file whole (the muxer collects each one in memory),
  // so after a successful write the file ends at a fragment boundary.
  wholeBytes_ = avio_tell(format_->pb);
  return true;
}

bool Mp4Writer::Close() {
  if (format_ && headerWritten_) {
    if (!error_ && order_) {
      order_->Flush();
      PlaceKnown();
    }
    if (!error_ && held_ && held_->data) {
      held_->duration = timeline_->PeriodUs();
      Emit(held_, video_, 1000000);
    }
    if (!error_ && aac_) {
      if (!pending_.empty()) {
        pending_.resize(size_t(aac_->frame_size), 0);
        EncodeAudioFrame(pending_.data(), aac_->frame_size);
        pending_.clear();
      }
      avcodec_send_frame(aac_, nullptr);
      AVPacket* packet = av_packet_alloc();
      Drain(packet);
      av_packet_free(&packet);
    }
    if (!error_) {
      const int rc = av_write_trailer(format_);
      if (rc < 0 || format_->pb->error < 0) {
        const int why = rc < 0 ? rc : format_->pb->error;
        WriteLog("videolib: finishing %s failed: %s", path_.c_str(), AvError(why).c_str());
        error_ = ErrnoOf(why);
      } else {
        wholeBytes_ = avio_tell(format_->pb);
      }
    }
    if (discontinuities_ > 1)
      WriteLog("videolib: the camera clock jumped %d times in %s", discontinuities_, path_.c_str());
    headerWritten_ = false;
  }
  if (format_) {
    // After a write error nothing more is written: the buffer is dropped.
    if (format_->pb) avio_closep(&format_->pb);
    avformat_free_context(format_);
    format_ = nullptr;
    if (error_) CutToWholeFragments();
  }
  av_packet_free(&held_);
  for (AVPacket*& packet : unplaced_) av_packet_free(&packet);
  unplaced_.clear();
  unplacedBytes_ = 0;
  order_.reset();
  av_frame_free(&audioFrame_);
  avcodec_free_context(&aac_);
  return error_ == 0;
}

void Mp4Writer::CutToWholeFragments() {
  // A file holding no whole fragment has no picture either: it goes.
  if (wholeBytes_ <= headerBytes_) {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
      WriteLog("videolib: cannot remove %s: %s", path_.c_str(), std::strerror(errno));
    return;
  }
  if (::truncate(path_.c_str(), off_t(wholeBytes_)) != 0)
    WriteLog("videolib: cannot cut %s back to its last whole fragment: %s", path_.c_str(),
             std::strerror(errno));
}

}  // namespace videolib
