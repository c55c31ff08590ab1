#include "Mp4Probe.h"

#include <atomic>
#include <cstdarg>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace videolib_test {

namespace {
// Error lines logged by the contexts of the probe running now (the library's
// own decoders may log meanwhile; they are not counted).
std::atomic<void*> gFormat{nullptr}, gDecoder{nullptr};
std::atomic<int> gLoggedErrors{0};

void CountErrors(void* avcl, int level, const char* format, va_list args) {
  if (level <= AV_LOG_ERROR && avcl && (avcl == gFormat.load() || avcl == gDecoder.load()))
    ++gLoggedErrors;
  av_log_default_callback(avcl, level, format, args);
}

// Decodes every packet; counts pictures and failures.
void Decode(AVCodecContext* decoder, const AVPacket* packet, Mp4Facts* facts) {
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
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) ++facts->decodeErrors;
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
}
}  // namespace

Mp4Facts ProbeMp4(const std::string& path) {
  Mp4Facts facts;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  gLoggedErrors = 0;
  gFormat = format;
  av_log_set_callback(CountErrors);
  facts.opened = avformat_find_stream_info(format, nullptr) >= 0;
  int video = -1, audio = -1;
  AVCodecContext* decoder = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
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
  int64_t lastDts = INT64_MIN;
  while (av_read_frame(format, packet) >= 0) {
    const AVStream* s = format->streams[packet->stream_index];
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
      if (decoder) Decode(decoder, packet, &facts);
    } else if (packet->stream_index == audio && end > facts.lastAudioSeconds) {
      facts.lastAudioSeconds = end;
    }
    av_packet_unref(packet);
  }
  if (decoder) Decode(decoder, nullptr, &facts);  // the pictures still held for reordering
  av_packet_free(&packet);
  av_log_set_callback(av_log_default_callback);
  gFormat = nullptr;
  gDecoder = nullptr;
  facts.decodeErrors += gLoggedErrors.load();
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return facts;
}

}  // namespace videolib_test
