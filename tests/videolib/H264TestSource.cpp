#include "H264TestSource.h"

#include <cmath>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace videolib_test {

std::vector<videolib::MediaUnitPtr> EncodeH264(const H264Options& o, int count, int64_t startUs) {
  av_log_set_level(AV_LOG_ERROR);  // x264's statistics would drown the test output
  const bool h265 = o.codec == videolib::VideoCodec::H265;
  const AVCodec* codec = avcodec_find_encoder_by_name(h265 ? "libx265" : "libx264");
  if (!codec) throw std::runtime_error(h265 ? "libx265 missing" : "libx264 missing");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = o.width;
  ctx->height = o.height;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = {1, o.fps};
  ctx->gop_size = o.gop;
  ctx->max_b_frames = o.bFrames;
  ctx->thread_count = 1;
  av_opt_set(ctx->priv_data, "preset", o.bFrames > 0 ? "veryfast" : "ultrafast", 0);
  if (o.bFrames == 0) av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);  // it turns B-frames off
  std::string params = "repeat-headers=1:scenecut=0:slices=" + std::to_string(o.slices) +
                       (o.bFrames > 0 ? ":bframes=" + std::to_string(o.bFrames) + ":b-adapt=0"
                                      : std::string());
  // Every key picture an IDR, as x264 makes them; x265 would make CRAs.
  if (h265) params += ":keyint=" + std::to_string(o.gop) + ":open-gop=0:log-level=error";
  av_opt_set(ctx->priv_data, h265 ? "x265-params" : "x264-params", params.c_str(), 0);
  if (avcodec_open2(ctx, codec, nullptr) < 0) throw std::runtime_error("x264 open");
  AVFrame* frame = av_frame_alloc();
  frame->width = o.width;
  frame->height = o.height;
  frame->format = AV_PIX_FMT_YUV420P;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  std::vector<videolib::MediaUnitPtr> out;
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, packet) == 0) {
      auto unit = std::make_shared<videolib::MediaUnit>();
      unit->kind = videolib::MediaUnit::Video;
      unit->keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      unit->codec = o.codec;
      unit->captureTimeUs = startUs + packet->pts * 1000000 / o.fps;
      unit->bytes.assign(packet->data, packet->data + packet->size);
      out.push_back(unit);
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < count; ++i) {
    av_frame_make_writable(frame);
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t(x + y + i * 3);
    for (int y = 0; y < o.height / 2; ++y)
      for (int x = 0; x < o.width / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + x] = 128;
        frame->data[2][y * frame->linesize[2] + x] = 128;
      }
    frame->pts = i;
    avcodec_send_frame(ctx, frame);
    drain();
  }
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return out;
}

std::vector<videolib::MediaUnitPtr> MakeTone(int64_t startUs, int64_t durationUs, double hz) {
  std::vector<videolib::MediaUnitPtr> out;
  int64_t sample = 0;
  for (int64_t t = 0; t < durationUs; t += 20000) {
    auto unit = std::make_shared<videolib::MediaUnit>();
    unit->kind = videolib::MediaUnit::Audio;
    unit->captureTimeUs = startUs + t;
    unit->samples.resize(160);
    for (auto& s : unit->samples) s = int16_t(8000 * std::sin(2 * M_PI * hz * double(sample++) / 8000));
    out.push_back(unit);
  }
  return out;
}

}  // namespace videolib_test
