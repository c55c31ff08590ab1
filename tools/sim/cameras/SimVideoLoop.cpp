/*
 * Builds the pre-encoded H.264 loops and caches them by settings. EncodeSimVideoLoop draws each
 * frame with DrawSimTestPattern into one reusable YUV 4:2:0 picture and feeds it to libx264. Drain
 * collects the packets, and at the end the encoder is flushed and the result checked for one
 * access unit per frame starting on a key frame. SimVideoLoopCache::Get returns a cached loop or
 * encodes one while holding the lock. Prepare encodes every missing setting in parallel outside
 * the lock, then stores the results. The deleters let unique_ptr free the libav objects on every
 * early return.
 */
#include "SimVideoLoop.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "SimTestPattern.h"

namespace {
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Moves every packet the encoder has ready into loop.frames, one frame each. EAGAIN (needs more
// input) and EOF (flush finished) both end successfully; any other negative code fails with *why
// set.
bool Drain(AVCodecContext* codec, AVPacket* packet, SimVideoLoop& loop, std::string* why) {
  for (;;) {
    int rc = avcodec_receive_packet(codec, packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      *why = "encoder: " + AvError(rc);
      return false;
    }
    SimVideoFrame frame;
    // The bytes are copied because the packet is unreferenced and reused for the next receive.
    frame.data.assign(packet->data, packet->data + packet->size);
    frame.keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    loop.frames.push_back(std::move(frame));
    av_packet_unref(packet);
  }
}
}  // namespace

std::shared_ptr<const SimVideoLoop> EncodeSimVideoLoop(const SimLoopSettings& s, std::string* why) {
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (!encoder) {
    *why = "libavcodec has no libx264 encoder";
    return nullptr;
  }
  std::unique_ptr<AVCodecContext, CodecContextDeleter> codec(avcodec_alloc_context3(encoder));
  codec->width = s.width;
  codec->height = s.height;
  codec->time_base = {1, s.fps};
  codec->framerate = {s.fps, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->gop_size = s.fps;  // one key frame a second: a new viewer waits at most that long
  codec->keyint_min = s.fps;
  codec->max_b_frames = 0;  // live cameras send in display order
  codec->bit_rate = int64_t(s.kbps) * 1000;
  // For 1500 kbps: 1,500,000 bit/s average, 2,250,000 peak, and a one-second buffer of 1,500,000
  // bits.
  codec->rc_max_rate = codec->bit_rate * 3 / 2;
  codec->rc_buffer_size = int(codec->bit_rate);
  codec->thread_count = 1;
  av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
  av_opt_set(codec->priv_data, "tune", "zerolatency", 0);
  // Closed GOPs and parameter sets before every IDR, so any key frame starts a stream.
  av_opt_set(codec->priv_data, "x264-params", "repeat-headers=1:open-gop=0:scenecut=0:log=0", 0);
  int rc = avcodec_open2(codec.get(), encoder, nullptr);
  if (rc < 0) {
    *why = "cannot open libx264: " + AvError(rc);
    return nullptr;
  }

  std::unique_ptr<AVFrame, FrameDeleter> picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = s.width;
  picture->height = s.height;
  if ((rc = av_frame_get_buffer(picture.get(), 0)) < 0) {
    *why = "frame buffer: " + AvError(rc);
    return nullptr;
  }
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());

  auto loop = std::make_shared<SimVideoLoop>();
  loop->width = s.width;
  loop->height = s.height;
  loop->fps = s.fps;
  // At least one second even when seconds is zero or negative. 25 fps for 2 s gives 50 frames,
  // with key frames forced at 0 and 25.
  int count = s.fps * std::max(1, s.seconds);
  loop->frames.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    // The encoder may still reference the previous frame's buffer, so the picture is made writable
    // before drawing over it.
    av_frame_make_writable(picture.get());
    DrawSimTestPattern({picture->data[0], picture->data[1], picture->data[2], picture->linesize[0],
                        picture->linesize[1], s.width, s.height},
                       i, count);
    picture->pts = i;
    // Forces an IDR at every multiple of fps, matching gop_size; other frames are left to the
    // encoder.
    picture->pict_type = (i % s.fps == 0) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if ((rc = avcodec_send_frame(codec.get(), picture.get())) < 0) {
      *why = "encoder: " + AvError(rc);
      return nullptr;
    }
    if (!Drain(codec.get(), packet.get(), *loop, why)) return nullptr;
  }
  // A null frame starts the flush; the following Drain collects the rest and stops on EOF.
  avcodec_send_frame(codec.get(), nullptr);
  if (!Drain(codec.get(), packet.get(), *loop, why)) return nullptr;
  if (int(loop->frames.size()) != count || !loop->frames.front().keyFrame) {
    *why = "encoder produced " + std::to_string(loop->frames.size()) + " frames for " +
           std::to_string(count);
    return nullptr;
  }
  return loop;
}

// Encoding runs under the lock, so concurrent Get calls wait for it. A failed encode is not cached
// and returns null with *why set.
std::shared_ptr<const SimVideoLoop> SimVideoLoopCache::Get(const SimLoopSettings& settings,
                                                           std::string* why) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = loops_.find(settings);
  if (found != loops_.end()) return found->second;
  auto loop = EncodeSimVideoLoop(settings, why);
  if (loop) loops_[settings] = loop;
  return loop;
}

bool SimVideoLoopCache::Prepare(const std::vector<SimLoopSettings>& wanted, std::string* why) {
  std::vector<SimLoopSettings> todo;
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::set<SimLoopSettings> distinct(wanted.begin(), wanted.end());
    for (const SimLoopSettings& s : distinct)
      if (!loops_.count(s)) todo.push_back(s);
  }
  std::vector<std::shared_ptr<const SimVideoLoop>> done(todo.size());
  std::vector<std::string> errors(todo.size());
  std::atomic<size_t> next{0};
  // Each worker claims the next index from the atomic counter and writes only its own slots of
  // done and errors.
  auto work = [&] {
    for (size_t i; (i = next++) < todo.size();) done[i] = EncodeSimVideoLoop(todo[i], &errors[i]);
  };
  unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned w = 1; w < workers && w < todo.size(); ++w) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();

  std::lock_guard<std::mutex> guard(lock_);
  for (size_t i = 0; i < todo.size(); ++i) {
    if (!done[i]) {
      *why = errors[i];
      return false;
    }
    loops_[todo[i]] = done[i];
  }
  return true;
}
