/*
 * Opens an MP4 with libavformat and reports what a player or editor would see in it, gathering
 * everything into one Mp4Facts. ProbeMp4 installs CountErrors as the process-wide log callback and
 * stores the demuxer, decoder and copy-muxer contexts in atomics, so log lines can be told apart
 * from those of other contexts. It then reads every packet once: each packet is remuxed into an
 * in-memory MP4 by CopyCheck, and video packets also have their decode-time order checked and are
 * decoded. The log callback is installed before stream probing and restored only after the decoder
 * is flushed and the copy is finished, so warnings from all three stages are counted.
 */
#include "Mp4Probe.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace videolib_test {

namespace {
// Error lines logged by the contexts of the probe running now (the library's
// own decoders may log meanwhile; they are not counted).
std::atomic<void*> gFormat{nullptr}, gDecoder{nullptr}, gCopy{nullptr};
// Atomic because the callback can be entered from threads other than the one running the probe.
std::atomic<int> gLoggedErrors{0};
std::mutex gLinesLock;
std::vector<std::string> gTimestampLines;  // protected by gLinesLock
// Counts every matching line, while gTimestampLines keeps only the first five.
int gTimestampCount = 0;                    // protected by gLinesLock

// Case-sensitive substring test against each word; "monoton" catches both "monotonic" and
// "monotonically".
bool AboutTimes(const std::string& line) {
  for (const char* word : {"dts", "DTS", "pts", "PTS", "timestamp", "monoton"})
    if (line.find(word) != std::string::npos) return true;
  return false;
}

// Lines are attributed to the probe by their context pointer. Lines at warning level or worse from
// all three contexts are checked for time words, but only error-level lines from the demuxer and
// decoder add to the error count. Every line is still passed to the default logger.
void CountErrors(void* avcl, int level, const char* format, va_list args) {
  const bool ours = avcl && (avcl == gFormat.load() || avcl == gDecoder.load() || avcl == gCopy.load());
  if (ours && level <= AV_LOG_WARNING) {
    // args is consumed by vsnprintf and then forwarded to av_log_default_callback, so the
    // formatting works on a copy; text longer than 511 characters is cut.
    va_list copy;
    va_copy(copy, args);
    char text[512];
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (AboutTimes(text)) {
      std::lock_guard<std::mutex> guard(gLinesLock);
      if (gTimestampCount++ < 5) gTimestampLines.push_back(text);
    }
  }
  // Lower FFmpeg log levels are more severe, so this also counts fatal and panic lines.
  if (level <= AV_LOG_ERROR && ours && avcl != gCopy.load()) ++gLoggedErrors;
  av_log_default_callback(avcl, level, format, args);
}

// The file copied packet by packet into an MP4 in memory, as a stream copy
// would: the muxer checks the times the demuxer read.
class CopyCheck {
 public:
  // If the muxer cannot be allocated, ok_ stays false and Write does nothing. Zeroing codec_tag
  // lets the mp4 muxer choose its own sample-entry tag.
  explicit CopyCheck(const AVFormatContext* source) {
    if (avformat_alloc_output_context2(&out_, nullptr, "mp4", nullptr) < 0 || !out_) return;
    gCopy = out_;
    for (unsigned i = 0; i < source->nb_streams; ++i) {
      AVStream* s = avformat_new_stream(out_, nullptr);
      avcodec_parameters_copy(s->codecpar, source->streams[i]->codecpar);
      s->codecpar->codec_tag = 0;
      s->time_base = source->streams[i]->time_base;
    }
    // The output goes to a growing memory buffer, so no file is written; a failed header also
    // leaves ok_ false.
    ok_ = avio_open_dyn_buf(&out_->pb) >= 0 && avformat_write_header(out_, nullptr) >= 0;
  }
  ~CopyCheck() {
    if (!out_) return;
    // A trailer is written only after a successful header; pb is freed and nulled before
    // avformat_free_context.
    if (ok_) av_write_trailer(out_);
    if (out_->pb) {
      uint8_t* data = nullptr;
      avio_close_dyn_buf(out_->pb, &data);
      av_free(data);
      out_->pb = nullptr;
    }
    avformat_free_context(out_);
    gCopy = nullptr;
  }
  // av_interleaved_write_frame takes the packet's contents, so a clone is written and the caller's
  // packet stays usable for decoding. Timestamps are rescaled because avformat_write_header may
  // have changed the output time base. Write failures surface only through the log callback.
  void Write(const AVPacket* packet, AVRational from) {
    if (!ok_) return;
    AVPacket* copy = av_packet_clone(packet);
    av_packet_rescale_ts(copy, from, out_->streams[copy->stream_index]->time_base);
    av_interleaved_write_frame(out_, copy);
    av_packet_free(&copy);
  }

 private:
  AVFormatContext* out_ = nullptr;
  bool ok_ = false;
};

// Decodes every packet; counts pictures and failures.
void Decode(AVCodecContext* decoder, const AVPacket* packet, Mp4Facts* facts, int64_t* lastPts) {
  // A null packet puts the decoder into draining mode, after which the loop ends on AVERROR_EOF.
  if (avcodec_send_packet(decoder, packet) < 0) ++facts->decodeErrors;
  AVFrame* frame = av_frame_alloc();
  for (;;) {
    const int rc = avcodec_receive_frame(decoder, frame);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
    if (rc < 0) {
      ++facts->decodeErrors;
      break;
    }
    ++facts->decodedPictures;
    // A missing or non-increasing pts clears the flag; lastPts starts at INT64_MIN, so any real
    // first pts passes.
    if (frame->pts == AV_NOPTS_VALUE || frame->pts <= *lastPts) facts->presentationRises = false;
    *lastPts = frame->pts;
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) ++facts->decodeErrors;
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
}
}  // namespace

Mp4Facts ProbeMp4(const std::string& path) {
  Mp4Facts facts;
  AVFormatContext* format = nullptr;
  // On open failure the facts come back at their defaults, with opened false.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  // Counters are reset before the callback goes in, so lines from an earlier probe do not leak in.
  gLoggedErrors = 0;
  {
    std::lock_guard<std::mutex> guard(gLinesLock);
    gTimestampLines.clear();
    gTimestampCount = 0;
  }
  gFormat = format;
  av_log_set_callback(CountErrors);
  facts.opened = avformat_find_stream_info(format, nullptr) >= 0;
  int video = -1, audio = -1;
  AVCodecContext* decoder = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    // With several video streams, the highest-indexed one is probed.
    if (p->codec_id == AV_CODEC_ID_H264 || p->codec_id == AV_CODEC_ID_HEVC) {
      facts.hasH264 = p->codec_id == AV_CODEC_ID_H264;
      facts.hasH265 = p->codec_id == AV_CODEC_ID_HEVC;
      char tag[AV_FOURCC_MAX_STRING_SIZE] = {0};
      facts.videoTag = av_fourcc_make_string(tag, p->codec_tag);
      video = int(i);
      facts.width = p->width;
      facts.height = p->height;
      decoder = avcodec_alloc_context3(avcodec_find_decoder(p->codec_id));
      avcodec_parameters_to_context(decoder, p);
      decoder->thread_count = 1;
      if (avcodec_open2(decoder, decoder->codec, nullptr) < 0) ++facts.decodeErrors;
      gDecoder = decoder;
    }
    if (p->codec_id == AV_CODEC_ID_AAC) {
      facts.hasAac = true;
      audio = int(i);
    }
  }
  AVPacket* packet = av_packet_alloc();
  // INT64_MIN sentinels make any real first time count as rising.
  int64_t lastDts = INT64_MIN, lastPts = INT64_MIN;
  // Built after stream info so the copied codec parameters are filled in.
  auto copy = std::make_unique<CopyCheck>(format);
  while (av_read_frame(format, packet) >= 0) {
    const AVStream* s = format->streams[packet->stream_index];
    copy->Write(packet, s->time_base);
    // For example, pts 3000 with duration 3000 at time base 1/90000 gives start 0.0333 s and end
    // 0.0667 s.
    const double start = double(packet->pts) * av_q2d(s->time_base);
    const double end = double(packet->pts + packet->duration) * av_q2d(s->time_base);
    if (packet->stream_index == video) {
      if (facts.videoPackets++ == 0) {
        facts.firstVideoKey = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        facts.firstVideoSeconds = start;
      }
      if (end > facts.lastVideoSeconds) facts.lastVideoSeconds = end;
      if (packet->dts == AV_NOPTS_VALUE || packet->dts <= lastDts) facts.decodeTimesIncrease = false;
      lastDts = packet->dts;
      facts.videoPts.push_back(start);
      if (decoder) Decode(decoder, packet, &facts, &lastPts);
    } else if (packet->stream_index == audio && end > facts.lastAudioSeconds) {
      facts.lastAudioSeconds = end;
    }
    av_packet_unref(packet);
  }
  if (decoder) Decode(decoder, nullptr, &facts, &lastPts);  // the pictures still held for reordering
  // Finishing the copy here, while gCopy and the callback are still live, lets trailer warnings
  // from the muxer be counted.
  copy.reset();
  av_packet_free(&packet);
  // The default callback goes back before the pointers are cleared, so no line is matched against
  // half-cleared state.
  av_log_set_callback(av_log_default_callback);
  gFormat = nullptr;
  gDecoder = nullptr;
  facts.decodeErrors += gLoggedErrors.load();
  {
    std::lock_guard<std::mutex> guard(gLinesLock);
    facts.timestampWarnings = gTimestampCount;
    facts.timestampLines = gTimestampLines;
  }
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return facts;
}

}  // namespace videolib_test
