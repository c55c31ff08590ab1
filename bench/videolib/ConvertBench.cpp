// bench/videolib: the decode and paint stages alone, on a stored H.264 stream
// (for example one kept by `videolib-bench --keep-stream DIR`), without the
// link, the simulator or the other processes of a live run.  Meant for trying
// scaler and decoder changes quickly; the live benchmark stays the judge.
//
//   videolib-convert-bench FILE.h264 [--pane WxH ...] [--loops N] [--decode-only] [--zoom F]
//
// Prints per pane size: thread CPU per frame of decoding, of painting (scale
// and convert into the pane), their sum, and FFmpeg's CPU per frame for the
// same stream scaled in YUV and scaled into 32-bit pixels.  --zoom paints
// the middle 1/F of the picture (the pane's digital zoom), and FFmpeg crops
// the same part before it scales.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "videolib/H264Decoder.h"
#include "videolib/PictureSlot.h"

namespace {

double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ChildrenCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Access units as the h264 demuxer splits them, the way the link delivers them.
std::vector<std::vector<uint8_t>> ReadUnits(const std::string& path) {
  std::vector<std::vector<uint8_t>> units;
  AVFormatContext* input = nullptr;
  const AVInputFormat* h264 = av_find_input_format("h264");
  if (avformat_open_input(&input, path.c_str(), h264, nullptr) < 0) return units;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(input, packet) >= 0) {
    units.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&input);
  return units;
}

// The stream repeated `loops` times (its key frames carry their parameter sets,
// so plain concatenation decodes); -stream_loop does not repeat a raw stream.
std::string RepeatedFile(const std::vector<std::vector<uint8_t>>& units, int loops) {
  const std::string path = "/tmp/videolib-convert-bench-" + std::to_string(getpid()) + ".h264";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return {};
  for (int loop = 0; loop < loops; ++loop)
    for (const auto& unit : units) std::fwrite(unit.data(), 1, unit.size(), out);
  std::fclose(out);
  return path;
}

// CPU per frame of one FFmpeg run, start-up included, as the live benchmark counts it.
double Ffmpeg(const std::string& path, const std::string& filter, int64_t frames) {
  const double before = ChildrenCpu();
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stderr);
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-threads", "1", "-filter_threads", "1", "-f", "h264", "-i",
           path.c_str(), "-vf", filter.c_str(), "-f", "null", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return (ChildrenCpu() - before) / double(frames);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.h264 [--pane WxH ...] [--loops N] [--decode-only] [--zoom F]\n",
                 argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  std::vector<std::pair<int, int>> panes;
  int loops = 4;
  bool decodeOnly = false;
  double zoom = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    int w = 0, h = 0;
    if (a == "--pane" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
      panes.emplace_back(w, h);
    else if (a == "--loops" && i + 1 < argc) loops = std::max(1, std::atoi(argv[++i]));
    else if (a == "--decode-only") decodeOnly = true;
    else if (a == "--zoom" && i + 1 < argc && (zoom = std::atof(argv[++i])) >= 1 && zoom <= 16) {}
    else {
      std::fprintf(stderr, "bad argument %s\n", a.c_str());
      return 2;
    }
  }
  if (panes.empty()) panes = {{1920, 1080}, {960, 540}, {480, 270}};
  const auto units = ReadUnits(path);
  if (units.empty()) {
    std::fprintf(stderr, "no access units in %s\n", path.c_str());
    return 1;
  }

  const std::string repeated = RepeatedFile(units, loops);
  if (repeated.empty()) return 1;
  const int64_t total = int64_t(units.size()) * loops;
  std::printf("ffmpeg decoding only: %.3f ms per frame\n", Ffmpeg(repeated, "null", total) * 1000);
  std::printf("%-10s %8s %10s %10s %10s %10s %10s %8s %8s\n", "pane", "frames", "decode ms",
              "paint ms", "ours ms", "ff yuv ms", "ff bgra ms", "ratio", "vs bgra");
  for (const auto& [w, h] : panes) {
    videolib::H264Decoder decoder;
    videolib::PictureSlot slot;
    std::vector<uint32_t> pane(size_t(w) * h);
    const VelmorSurface surface{reinterpret_cast<uint8_t*>(pane.data()), w * 4, w, h};
    const VelmorRect rect{0, 0, w, h};
    const int margin = int(double(VELMOR_PART_UNITS) * (1 - 1 / zoom) / 2);
    const VelmorRect part{margin, margin, VELMOR_PART_UNITS - margin, VELMOR_PART_UNITS - margin};
    double decodeCpu = 0, paintCpu = 0;
    int64_t frames = 0;
    for (int loop = 0; loop < loops; ++loop) {
      decoder.Reset();
      for (const auto& unit : units) {
        const double t0 = ThreadCpu();
        videolib::PicturePtr picture = decoder.Decode(unit.data(), unit.size(), 0, 0);
        const double t1 = ThreadCpu();
        decodeCpu += t1 - t0;
        if (!picture) continue;
        ++frames;
        if (decodeOnly) continue;
        slot.Push(std::move(picture));
        slot.Show(surface, rect, zoom > 1 ? &part : nullptr);
        paintCpu += ThreadCpu() - t1;
      }
    }
    if (frames == 0) return 1;
    const std::string crop =
        zoom > 1 ? "crop=iw/" + std::to_string(zoom) + ":ih/" + std::to_string(zoom) + "," : std::string();
    const std::string size = crop + "scale=" + std::to_string(w) + ":" + std::to_string(h);
    const double ffYuv = Ffmpeg(repeated, size, frames);
    const double ffBgra = Ffmpeg(repeated, size + ",format=bgra", frames);
    const double ours = (decodeCpu + paintCpu) / double(frames);
    std::printf("%4dx%-5d %8lld %10.3f %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f\n", w, h,
                (long long)frames, decodeCpu / double(frames) * 1000, paintCpu / double(frames) * 1000,
                ours * 1000, ffYuv * 1000, ffBgra * 1000, ffYuv > 0 ? ours / ffYuv : 0.0,
                ffBgra > 0 ? ours / ffBgra : 0.0);
    std::fflush(stdout);
  }
  std::remove(repeated.c_str());
  return 0;
}
