#include "Mp4Probe.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace videolib_test {

Mp4Facts ProbeMp4(const std::string& path) {
  Mp4Facts facts;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  facts.opened = avformat_find_stream_info(format, nullptr) >= 0;
  int video = -1, audio = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    if (p->codec_id == AV_CODEC_ID_H264) {
      facts.hasH264 = true;
      video = int(i);
      facts.width = p->width;
      facts.height = p->height;
    }
    if (p->codec_id == AV_CODEC_ID_AAC) {
      facts.hasAac = true;
      audio = int(i);
    }
  }
  AVPacket* packet = av_packet_alloc();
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
    } else if (packet->stream_index == audio && end > facts.lastAudioSeconds) {
      facts.lastAudioSeconds = end;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return facts;
}

}  // namespace videolib_test
