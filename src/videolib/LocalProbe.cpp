/*
 * Opens an RTSP stream within a time budget, decodes video units until the first picture, and
 * copies that picture into the caller's probe. The source's stop callback ends the attempt when
 * the deadline passes or when the generation counter has moved since the probe began.
 * CancelLocalProbes moves that counter. A live count, kept by an RAII guard, lets tests see how
 * many probes are in flight.
 */
#include "videolib/LocalProbe.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "util/Log.h"
#include "videolib/Clock.h"
#include "videolib/H264Decoder.h"
#include "videolib/RtspSource.h"
#include "videolib/UrlCredentials.h"

namespace videolib {

namespace {
constexpr int kMaxProbeMs = 30000;
// A probe ends when the generation it started in is over.
std::atomic<uint64_t> gProbeGeneration{0};
std::atomic<int> gProbesRunning{0};

struct RunningProbe {
  RunningProbe() { ++gProbesRunning; }
  ~RunningProbe() { --gProbesRunning; }
};

int ResultOf(RtspOpen r) {
  switch (r) {
    case RtspOpen::Ok: return LOCAL_PROBE_OK;
    case RtspOpen::Unauthorized: return LOCAL_PROBE_UNAUTHORIZED;
    case RtspOpen::Unreachable: return LOCAL_PROBE_UNREACHABLE;
    case RtspOpen::TimedOut: return LOCAL_PROBE_TIMED_OUT;
    case RtspOpen::NoVideo: return LOCAL_PROBE_NO_VIDEO;
    case RtspOpen::UnsupportedCodec: return LOCAL_PROBE_UNSUPPORTED_CODEC;
    case RtspOpen::BadUrl: return LOCAL_PROBE_BAD_URL;
    // Stopped also lands here, but ProbeLocalCamera maps it to timed out before calling this.
    default: return LOCAL_PROBE_NOT_RTSP;
  }
}
}  // namespace

int ProbeLocalCamera(const std::string& url, const std::string& user, const std::string& password,
                     int timeoutMs, VelmorLocalProbe* probe) {
  // The time-out is clamped to 1–30 s and turned into microseconds: 500 ms becomes 1 s, and 60000
  // ms becomes 30 s.
  const int64_t budgetUs = int64_t(std::clamp(timeoutMs, 1000, kMaxProbeMs)) * 1000;
  const int64_t endUs = MonotonicUs() + budgetUs;
  // The guard keeps the probe counted for the whole call, including each early return.
  const RunningProbe running;
  // The generation is read once at the start. A later cancel makes the stop check fail, while
  // probes started after it read the new value.
  const uint64_t generation = gProbeGeneration.load();
  RtspSource source([endUs, generation] {
    return MonotonicUs() > endUs || gProbeGeneration.load() != generation;
  });
  const RtspOpen opened = source.Open(url, user, password, true, budgetUs);
  if (opened != RtspOpen::Ok) {
    WriteLog("videolib: test of %s: %s", RedactUrl(url).c_str(), source.LastError().c_str());
    // Both the deadline and a cancel reach the source through the stop callback, so both report a
    // time-out.
    return opened == RtspOpen::Stopped ? LOCAL_PROBE_TIMED_OUT : ResultOf(opened);
  }
  H264Decoder decoder;
  for (;;) {
    MediaUnitPtr unit;
    const RtspSource::Read read = source.Next(false, &unit);
    if (read == RtspSource::Read::Ended) break;
    // Audio and other non-video reads are skipped. The decoder returns null until it completes a
    // picture, so the loop keeps reading.
    if (read != RtspSource::Read::Video) continue;
    PicturePtr picture = decoder.Decode(unit);
    if (!picture) continue;
    probe->codec = source.Codec() == VideoCodec::H265 ? 265 : 264;
    probe->width = picture->width;
    probe->height = picture->height;
    probe->fpsTimes100 = source.FpsTimes100();
    probe->size = int(picture->Bytes());
    // The caller owns this buffer and must free it with delete[].
    probe->pixels = new uint8_t[picture->Bytes()];
    std::memcpy(probe->pixels, picture->data.data(), picture->Bytes());
    return LOCAL_PROBE_OK;
  }
  WriteLog("videolib: test of %s: no picture (%s)", RedactUrl(url).c_str(),
           source.LastError().c_str());
  // This is reached once the source ends, by the deadline, a cancel or the stream itself, without
  // a decoded picture.
  return LOCAL_PROBE_NO_PICTURE;
}

void CancelLocalProbes() { ++gProbeGeneration; }

int LocalProbesRunning() { return gProbesRunning.load(); }

}  // namespace videolib
