/*
 * Measures the CPU one thread spends decoding a file's best video stream with FFmpeg and scaling
 * each picture to width x height BGRA. Every packet of that stream is read into memory before the
 * clock starts, so file reading is not timed. Packets are then sent in order, and after each one
 * all ready frames are drained through a cached scaler into one reused surface. On failure, ok
 * stays false and error holds the reason.
 */
#include "FfmpegReference.h"

#include <time.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
// Per-thread CPU clock, so work on other threads of the process is not counted.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
}  // namespace

ReferenceFigures RunFfmpegReference(const std::string& path, int width, int height) {
  ReferenceFigures figures;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    figures.error = "cannot open " + path;
    return figures;
  }
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) {
    avformat_close_input(&format);
    figures.error = "no video stream";
    return figures;
  }
  const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
  // A single decoder thread keeps all decoding on the measured thread's clock.
  decoder->thread_count = 1;
  avcodec_open2(decoder, codec, nullptr);

  // Read every packet first so that only decoding and scaling are timed.
  std::vector<AVPacket*> packets;
  for (AVPacket* packet = av_packet_alloc(); av_read_frame(format, packet) >= 0; packet = av_packet_alloc()) {
    if (packet->stream_index == stream)
      packets.push_back(packet);
    else
      av_packet_free(&packet);
  }

  // Every picture overwrites this buffer with a stride of width*4 bytes; for example, 640x360
  // gives 921,600 bytes.
  std::vector<uint8_t> surface(static_cast<size_t>(width) * height * 4);
  uint8_t* dst[4] = {surface.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {width * 4, 0, 0, 0};
  SwsContext* scaler = nullptr;
  AVFrame* frame = av_frame_alloc();
  const double start = ThreadCpuSeconds();
  auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      // An odd RGB width makes libswscale add full chroma interpolation to the
      // context's flags; asking for it keeps the cached context matching.
      const int flags = SWS_BILINEAR | (width % 2 ? SWS_FULL_CHR_H_INT : 0);
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    width, height, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
      ++figures.frames;
    }
  };
  for (AVPacket* packet : packets) {
    avcodec_send_packet(decoder, packet);
    drain();
  }
  // A null packet starts draining, so frames the decoder held back are still scaled and counted.
  avcodec_send_packet(decoder, nullptr);
  drain();
  figures.cpuSeconds = ThreadCpuSeconds() - start;
  // Zero frames is a failure even when opening succeeded.
  figures.ok = figures.frames > 0;
  if (!figures.ok) figures.error = "nothing decoded";

  for (AVPacket* packet : packets) av_packet_free(&packet);
  av_frame_free(&frame);
  sws_freeContext(scaler);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return figures;
}
