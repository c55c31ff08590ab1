/*
 * Opens the file with libavformat, picks its best video stream and feeds every packet of it to a
 * decoder that fails on any detected error, counting pictures and refused packets. Packet time
 * stamps are collected, then sorted, to give the length and longest step. The key-frame interval
 * is also derived, and all three are converted to seconds by the stream's time base. Clean needs
 * reading to stop at end of file, no refused packet and at least one picture.
 */
#include "RecordingReadBack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <vector>

FileFigures ReadBack(const std::string& path) {
  FileFigures f;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    f.why = "not readable as MP4";
    return f;
  }
  // If probing stream info fails, the file is treated as having no video stream.
  const int stream = avformat_find_stream_info(format, nullptr) < 0
                         ? -1
                         : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) {
    f.why = "no video stream";
    avformat_close_input(&format);
    return f;
  }
  const AVStream* video = format->streams[stream];
  const AVCodec* codec = avcodec_find_decoder(video->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, video->codecpar);
  // AV_EF_EXPLODE makes the decoder refuse a damaged packet instead of concealing it, so damage
  // shows up in errors.
  decoder->err_recognition = AV_EF_EXPLODE;
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<int64_t> stamps;
  int64_t lastKey = AV_NOPTS_VALUE, longestKeyGap = 0;
  int errors = 0;
  int rc = 0;
  while ((rc = av_read_frame(format, packet)) >= 0) {
    if (packet->stream_index == stream) {
      // dts stands in when pts is missing; a packet with neither adds no stamp.
      const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (pts != AV_NOPTS_VALUE) stamps.push_back(pts);
      if (packet->flags & AV_PKT_FLAG_KEY) {
        // Key-frame intervals use stamps in read order; the first key frame only sets lastKey.
        if (lastKey != AV_NOPTS_VALUE) longestKeyGap = std::max(longestKeyGap, pts - lastKey);
        lastKey = pts;
      }
      if (avcodec_send_packet(decoder, packet) < 0) ++errors;
      while (avcodec_receive_frame(decoder, frame) == 0) ++f.pictures;
    }
    av_packet_unref(packet);
  }
  // A null packet flushes the decoder, so pictures it still held are counted too.
  avcodec_send_packet(decoder, nullptr);
  while (avcodec_receive_frame(decoder, frame) == 0) ++f.pictures;
  const double unit = av_q2d(video->time_base);
  // Presentation order: a stream with reordered frames has its stamps out of
  // order in the file.
  std::sort(stamps.begin(), stamps.end());
  int64_t longestStep = 0;
  for (size_t i = 1; i < stamps.size(); ++i) longestStep = std::max(longestStep, stamps[i] - stamps[i - 1]);
  // With a 1/90000 time base and stamps from 0 to 900000, seconds is 10.0.
  f.seconds = stamps.empty() ? 0 : (stamps.back() - stamps.front()) * unit;
  f.longestGop = longestKeyGap * unit;
  f.longestStep = longestStep * unit;
  f.clean = rc == AVERROR_EOF && errors == 0 && f.pictures > 0;
  // When several things failed, no picture is reported first, then decode errors.
  if (!f.clean) f.why = f.pictures == 0 ? "no picture" : errors ? "decode errors" : "read error";
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return f;
}
