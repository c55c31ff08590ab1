// bench/videolib: N simulated cameras at 720p25 through the video library
// into pane-sized surfaces for a fixed time, side by side with FFmpeg's own
// one-thread decode and scale of the same stream in the same run.
//
//   videolib-bench [--seconds S] [--counts 1,4,16] [--sim PATH] [--keep-stream DIR]
//
// Prints per N: CPU seconds per displayed frame, skipped pictures, p50/p95 of
// receipt-to-picture-ready latency, peak memory per camera, and FFmpeg's CPU
// per frame with our ratio to it twice: scaling in YUV only (the target's
// reference) and scaling into 32-bit pixels as the panes get them.  Then what
// TLS costs: the largest grid with the link inside TLS and in plain (client
// and cameras switched, a mode only the benchmark and tests use), in turns
// (--tls-rounds R, default 2, 0 skips it), and the ratio.  Then how long a
// camera that returns takes to stream again.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CamSession.h"
#include "SimProcess.h"
#include "videolib/Clock.h"
#include "videolib/LinkTrust.h"
#include "videolib/VelmorVideoSDK.h"

using BenchSim = videolib_test::SimProcess;

namespace {

// Adds user and system CPU for `who`. With RUSAGE_CHILDREN only children already reaped by waitpid
// count, which is why FfmpegReference reads it again only after waitpid.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Returns the number after the first line of /proc/self/status that begins with `field`, or 0 if
// no line does. atol skips the tab and spaces and stops at " kB", so "VmRSS:\t  12345 kB" gives
// 12345.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// The Threads line carries a plain count, not kB, but it parses the same way.
int ProcessThreads() { return int(StatusKb("Threads:")); }

// VmHWM can be reset between runs by writing 5 to clear_refs.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Takes the samples by value, so sorting leaves the caller's vector alone. The index is
// floor(p·n), capped at n−1: with 10 samples, p=0.5 picks index 5 and p=0.95 picks index 9. The
// value is divided by 1000 and printed in the ms columns; an empty set gives 0.
double Percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return double(v[std::min(v.size() - 1, size_t(p * double(v.size())))]) / 1000.0;
}

// Builds one account with `cameras` cameras. Each uid has the same form as Uid(i) and each device
// password is "bench-i", the values Run and ReturnToPicture pass to CamSession, so all three must
// change together.
std::string World(int cameras) {
  std::ostringstream w;
  w << R"({"accounts": [{"user": "bench@ravik.test", "password": "bench-pass", "cameras": [)";
  // The comma goes before every entry but the first, which keeps the JSON array valid.
  for (int i = 0; i < cameras; ++i)
    w << (i ? "," : "") << R"({"uid": "RVKB-)" << 100000 + i << R"(-BEN", "deviceName": "Bench )" << i
      << R"(", "devicePass": "bench-)" << i << R"(", "deviceType": 8, "isShare": 0, "videoFps": 25})";
  w << "]}]}";
  return w.str();
}

std::string Uid(int i) { return "RVKB-" + std::to_string(100000 + i) + "-BEN"; }

// Raw access units of the first camera, for FFmpeg to decode the same stream.
struct StreamDump {
  // Guards file and frames against each other: OnRawFrame writes on the SDK's callback thread
  // while Run closes the file.
  std::mutex lock;
  std::FILE* file = nullptr;
  // Counts access units written, not decoded pictures; FfmpegReference divides by it.
  int64_t frames = 0;
};

// Drops units until the first key frame, so FFmpeg can decode the file from its start. Once Run
// sets file to nullptr, later calls write nothing.
void OnRawFrame(VELMOR_HANDLE, const uint8_t* data, int size, int key, int64_t, void* user) {
  auto* dump = static_cast<StreamDump*>(user);
  std::lock_guard<std::mutex> guard(dump->lock);
  if (!dump->file || (dump->frames == 0 && !key)) return;  // start the file on a key frame
  std::fwrite(data, 1, size_t(size), dump->file);
  ++dump->frames;
}

// Per-run totals and figures. The counters are deltas over the measured window only, and FFmpeg's
// figures are CPU seconds per frame.
struct Result {
  double cpuPerFrame = 0, ffmpegPerFrame = 0, ffmpegRgbPerFrame = 0, ffmpegStartupPerFrame = 0;
  int64_t displayed = 0, skipped = 0, received = 0;
  int64_t decoded = 0, copies = 0;
  int threads = 0;
  double p50 = 0, p95 = 0, peakMbPerCamera = 0;
};

// FFmpeg decoding and filtering the dumped stream on one thread; CPU seconds
// per frame, its start-up included.  `frameLimit` > 0 stops it after that many
// frames (to see what the start-up costs).
double FfmpegReference(const std::string& file, int64_t frames, const std::string& filter,
                       int frameLimit = 0) {
  // No frames means no reference; returning 0 keeps the later division and ratio(), which prints 0
  // for a reference of 0, away from zero.
  if (frames <= 0) return 0;
  const double before = CpuSeconds(RUSAGE_CHILDREN);
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stderr);
    // Without a limit INT32_MAX is passed, so the run decodes the whole stream.
    const std::string limit = std::to_string(frameLimit > 0 ? frameLimit : INT32_MAX);
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-threads", "1", "-filter_threads", "1", "-f", "h264",
           "-i", file.c_str(), "-vf", filter.c_str(), "-frames:v", limit.c_str(), "-f", "null", "-",
           static_cast<char*>(nullptr));
    // Reached only if exec fails. The parent then sees status 127 and returns 0.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  // Divides by the stream's full frame count even when frameLimit stopped FFmpeg early. The
  // one-frame run therefore gives start-up CPU spread over the stream, which main subtracts from
  // the other two figures.
  return (CpuSeconds(RUSAGE_CHILDREN) - before) / double(frames);
}

Result Run(int cameras, int seconds, int paneW, int paneH, const std::string& keepDir) {
  Result r;
  std::vector<std::unique_ptr<CamSession>> sessions;
  // Resident size before any session opens is the baseline for peak memory. ResetPeak makes VmHWM
  // reflect only this run.
  const long baseKb = StatusKb("VmRSS:");
  ResetPeak();
  for (int i = 0; i < cameras; ++i) {
    sessions.push_back(std::make_unique<CamSession>("Bench", Uid(i), "bench-" + std::to_string(i)));
    int state = 0;
    // On a failed open the Result stays empty; displayed 0 is what the TLS loop treats as failure.
    if (!sessions.back()->Open(60000, &state)) {
      std::fprintf(stderr, "camera %d: %s\n", i, CamSession::StateName(state));
      return r;
    }
  }
  // Waiting for 5 pictures per camera keeps decoder start-up out of the measured window.
  for (auto& s : sessions) s->WaitPictures(5, 30000);  // decoders warmed up

  StreamDump dump;
  const std::string dumpPath = "/tmp/ravik-bench-" + std::to_string(getpid()) + ".h264";
  dump.file = std::fopen(dumpPath.c_str(), "wb");
  // Only the first camera is dumped, since every simulated camera is fed as one stream.
  apiRegCB_OnRecvVideoFrame(sessions[0]->Handle(), &OnRawFrame, &dump);

  // One painter thread shows every pane at the display's pace, as the panes' render threads would.
  std::vector<std::vector<uint32_t>> panes(size_t(cameras), std::vector<uint32_t>(size_t(paneW) * paneH));
  std::vector<int64_t> skippedBefore;
  // Skip counts, picture counts and decode stats are cumulative, so baselines are taken here and
  // subtracted after the window.
  for (auto& s : sessions) skippedBefore.push_back(apiVideoPictureGetSkipCount(s->Picture()));
  std::vector<int64_t> picturesBefore;
  for (auto& s : sessions) picturesBefore.push_back(s->Pictures());
  std::vector<int64_t> lat, cap;
  // Discards latencies gathered during warm-up.
  for (auto& s : sessions) s->TakeLatencies(&lat, &cap);
  auto frameStats = [&](int64_t* decoded, int64_t* copies) {
    *decoded = *copies = 0;
    for (auto& s : sessions) {
      VelmorCameraStats stats{};
      apiCameraGetStats(s->Handle(), &stats);
      *decoded += stats.picturesDecoded;
      *copies += stats.bitstreamCopies + stats.pictureCopies;
    }
  };
  int64_t decodedBefore = 0, copiesBefore = 0;
  frameStats(&decodedBefore, &copiesBefore);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> displayed{0};
  // RUSAGE_SELF covers every thread in the process: the SDK's receive and decode threads and the
  // painter.
  const double cpu0 = CpuSeconds(RUSAGE_SELF);
  std::thread painter([&] {
    const VelmorRect rect{0, 0, paneW, paneH};
    // Polls every 4 ms and paints a pane only when it has a new picture; displayed counts
    // successful shows only.
    while (!stop) {
      for (int i = 0; i < cameras; ++i) {
        VelmorSurface surface{reinterpret_cast<uint8_t*>(panes[size_t(i)].data()), paneW * 4, paneW, paneH};
        if (apiVideoPictureHasNew(sessions[size_t(i)]->Picture()) &&
            apiVideoPictureShow(sessions[size_t(i)]->Picture(), &surface, &rect))
          displayed.fetch_add(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  });
  std::vector<int64_t> receipt;
  // seconds×10 ticks of 100 ms. Only the first latency vector from each session is kept as
  // receipt-to-ready samples; the second is dropped.
  for (int t = 0; t < seconds * 10; ++t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto& s : sessions) {
      std::vector<int64_t> a, b;
      s->TakeLatencies(&a, &b);
      receipt.insert(receipt.end(), a.begin(), a.end());
    }
  }
  // Counted before stop so the figure reflects threads while streaming.
  r.threads = ProcessThreads();
  stop = true;
  painter.join();
  frameStats(&r.decoded, &r.copies);
  r.decoded -= decodedBefore;
  r.copies -= copiesBefore;
  const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
  // The callback is unregistered first, and the file is then closed under the lock, so a callback
  // still running cannot write to a closed file.
  apiRegCB_OnRecvVideoFrame(sessions[0]->Handle(), nullptr, nullptr);
  {
    std::lock_guard<std::mutex> guard(dump.lock);
    std::fclose(dump.file);
    dump.file = nullptr;
  }
  r.displayed = displayed.load();
  for (size_t i = 0; i < sessions.size(); ++i) {
    r.skipped += apiVideoPictureGetSkipCount(sessions[i]->Picture()) - skippedBefore[i];
    r.received += sessions[i]->Pictures() - picturesBefore[i];
  }
  r.cpuPerFrame = r.displayed ? cpu / double(r.displayed) : 0;
  r.p50 = Percentile(receipt, 0.50);
  r.p95 = Percentile(receipt, 0.95);
  // Peak minus starting resident size, shared over cameras. For example, a peak of 500000 kB, a
  // base of 100000 kB and 4 cameras give about 97.7 MB per camera.
  r.peakMbPerCamera = double(StatusKb("VmHWM:") - baseKb) / 1024.0 / cameras;
  // Sessions are destroyed before the FFmpeg runs, so those runs do not compete with streaming.
  sessions.clear();
  const std::string scale = "scale=" + std::to_string(paneW) + ":" + std::to_string(paneH);
  r.ffmpegPerFrame = FfmpegReference(dumpPath, dump.frames, scale);
  r.ffmpegRgbPerFrame = FfmpegReference(dumpPath, dump.frames, scale + ",format=bgra");
  r.ffmpegStartupPerFrame = FfmpegReference(dumpPath, dump.frames, scale, 1);
  // With --keep-stream the dump is renamed to videolib-bench-N.h264 in that directory; otherwise,
  // or if the rename fails, it is deleted.
  if (keepDir.empty() ||
      std::rename(dumpPath.c_str(), (keepDir + "/videolib-bench-" + std::to_string(cameras) + ".h264").c_str()) != 0)
    std::remove(dumpPath.c_str());
  return r;
}

// Seconds from the camera's return to the next picture, after a fault of the control endpoint.
double ReturnToPicture(BenchSim& sim, const std::string& fault, double returnsAfter) {
  // A fresh session on camera 0. Any failure, in opening, the control call or waiting, returns -1.
  CamSession cam("Bench", Uid(0), "bench-0");
  int state = 0;
  if (!cam.Open(60000, &state) || !cam.WaitPictures(5, 30000)) return -1;
  const int64_t before = cam.Pictures();
  const auto start = std::chrono::steady_clock::now();
  if (sim.Control("POST", "/control/camera/" + Uid(0) + fault) != 200) return -1;
  // Pictures that were already in flight do not count: wait for the loss first.
  while (cam.Pictures() != before && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The picture count after the wait is the reference; the next picture beyond it marks the
  // return.
  const int64_t lost = cam.Pictures();
  if (!cam.WaitPictures(lost + 1, 60000)) return -1;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Subtracting the fault's length measures from the camera's return: 3.8 s elapsed for a 3 s
  // outage gives 0.8 s.
  return elapsed - returnsAfter;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  std::vector<int> counts = {1, 4, 16};
  std::string simPath, keepDir;
  int tlsRounds = 2;
  {
    // readlink does not add a terminator; the zeroed buffer and the size−1 limit keep one. The
    // simulator path defaults to ravik-sim next to this executable.
    char self[4096] = {0};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0)
      simPath = std::string(self).substr(0, std::string(self).rfind('/') + 1) + "ravik-sim";
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Seconds is at least 2, rounds are clamped to 0..10 and each count to 1..16.
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(2, std::atoi(argv[++i]));
    else if (a == "--sim" && i + 1 < argc) simPath = argv[++i];
    else if (a == "--keep-stream" && i + 1 < argc) keepDir = argv[++i];
    else if (a == "--tls-rounds" && i + 1 < argc) tlsRounds = std::clamp(std::atoi(argv[++i]), 0, 10);
    else if (a == "--counts" && i + 1 < argc) {
      counts.clear();
      std::stringstream list(argv[++i]);
      std::string item;
      while (std::getline(list, item, ',')) counts.push_back(std::clamp(std::atoi(item.c_str()), 1, 16));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--seconds S] [--counts 1,4,16] [--sim PATH] [--keep-stream DIR] [--tls-rounds R]\n",
                   argv[0]);
      return 2;
    }
  }
  // The simulator is started with the largest count, so each run can use cameras 0..n−1 of one
  // world.
  const int most = *std::max_element(counts.begin(), counts.end());
  BenchSim sim;
  std::string error;
  std::printf("starting %s with %d cameras at 1280x720, 25 fps\n", simPath.c_str(), most);
  std::fflush(stdout);
  if (!sim.Start(simPath, World(most), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  apiInitVelmorVideoSDK();
  apiSetLinkServer(sim.LinkServer().c_str());

  std::printf("\n%-4s %-9s %7s %7s %6s %6s %6s %8s %9s %6s %9s %6s %8s %7s\n", "N", "pane", "shown", "skipped",
              "p50 ms", "p95 ms", "MB/cam", "ms/frame", "ffmpeg ms", "ratio", "+rgb ms", "ratio", "copies/f",
              "threads");
  std::string startup;
  for (int n : counts) {
    // Pane size follows the grid: 1 camera gets 1920, up to 4 get 960, more get 480. Height is
    // w×9/16, so 480 gives 270.
    const int w = n == 1 ? 1920 : n <= 4 ? 960 : 480, h = w * 9 / 16;
    const Result r = Run(n, seconds, w, h, keepDir);
    auto ratio = [&](double reference) { return reference > 0 ? r.cpuPerFrame / reference : 0.0; };
    std::printf("%-4d %4dx%-4d %7lld %7lld %6.2f %6.2f %6.1f %8.3f %9.3f %6.2f %9.3f %6.2f %8.2f %7d\n", n, w,
                h, (long long)r.displayed, (long long)r.skipped, r.p50, r.p95, r.peakMbPerCamera,
                r.cpuPerFrame * 1000, r.ffmpegPerFrame * 1000, ratio(r.ffmpegPerFrame),
                r.ffmpegRgbPerFrame * 1000, ratio(r.ffmpegRgbPerFrame),
                r.decoded > 0 ? double(r.copies) / double(r.decoded) : 0.0, r.threads);
    std::fflush(stdout);
    // One line per count, printed together after the table under the FFmpeg start-up note.
    char part[96];
    std::snprintf(part, sizeof part, "  N=%-2d %.3f ms per frame; ratios without it %.2f and %.2f\n", n,
                  r.ffmpegStartupPerFrame * 1000,
                  ratio(r.ffmpegPerFrame - r.ffmpegStartupPerFrame),
                  ratio(r.ffmpegRgbPerFrame - r.ffmpegStartupPerFrame));
    startup += part;
  }
  std::printf("\nms/frame: CPU of this process per displayed picture (receive, decode, convert, paint).\n"
              "ffmpeg ms: CPU per frame of `ffmpeg -threads 1 -f h264 -i <same stream> -vf scale=W:H -f null -`,\n"
              "  the target's reference (ratio = ms/frame / ffmpeg ms); it scales in YUV and never makes\n"
              "  the 32-bit pixels a pane paints.\n"
              "copies/f: copies of the bitstream (socket to decoder) and of decoded planes per decoded\n"
              "  frame; threads: threads in this process while the cameras stream.\n"
              "+rgb ms: the same with `-vf scale=W:H,format=bgra`, FFmpeg making those 32-bit pixels.\n"
              "Both FFmpeg figures include its start-up, the CPU of a run stopped after one frame;\n"
              "  spread over the stream's frames:\n%s\n",
              startup.c_str());
  if (tlsRounds > 0) {
    // Turns of TLS and plain so that a drift of the machine's load hits both alike.
    const int w = most == 1 ? 1920 : most <= 4 ? 960 : 480, h = w * 9 / 16;
    double tlsCpu = 0, plainCpu = 0;
    int64_t tlsShown = 0, plainShown = 0;
    bool ok = true;
    // Even rounds use TLS and odd rounds plain, so 2 rounds give T,P,T,P. The first failure stops
    // the loop.
    for (int round = 0; round < 2 * tlsRounds && ok; ++round) {
      const bool plain = round % 2 == 1;
      for (int i = 0; i < most; ++i)
        ok = ok && sim.Control("POST", "/control/camera/" + Uid(i) + "/plain?on=" + (plain ? "1" : "0")) == 200;
      // The client side is switched to match the cameras set just above.
      videolib::SetPlainLinkForTests(plain);
      const Result r = ok ? Run(most, seconds, w, h, "") : Result{};
      ok = ok && r.displayed > 0;
      (plain ? plainCpu : tlsCpu) += r.cpuPerFrame * double(r.displayed);
      (plain ? plainShown : tlsShown) += r.displayed;
    }
    // TLS is restored on both sides before the return-to-picture tests run.
    videolib::SetPlainLinkForTests(false);
    for (int i = 0; i < most; ++i) sim.Control("POST", "/control/camera/" + Uid(i) + "/plain?on=0");
    if (!ok || tlsShown == 0 || plainShown == 0) {
      std::printf("TLS cost: a run failed\n");
    } else {
      // The CPU per frame of each mode is summed from cpuPerFrame×displayed, so rounds weigh by
      // frames shown. For example, 2.2 against 2.0 ms prints ratio 1.100 (+10.0 %).
      const double tls = tlsCpu / double(tlsShown) * 1000, plainMs = plainCpu / double(plainShown) * 1000;
      std::printf("TLS cost at N=%d (%dx%d panes, %d rounds of %d s each way): %.3f ms/frame with TLS, "
                  "%.3f ms/frame plain, ratio %.3f (%+.1f %%)\n\n",
                  most, w, h, tlsRounds, seconds, tls, plainMs, tls / plainMs, (tls / plainMs - 1) * 100);
    }
    std::fflush(stdout);
  }
  // A dropped link returns at once, so nothing is subtracted.
  const double dropped = ReturnToPicture(sim, "/drop", 0.0);
  std::printf("link dropped: pictures again after %.2f s\n", dropped);
  // The 3 s here must match the seconds=3 in the fault path.
  const double unreachable = ReturnToPicture(sim, "/unreachable?seconds=3", 3.0);
  std::printf("unreachable for 3 s: pictures again %.2f s after the camera returned\n", unreachable);
  apiReleaseVelmorVideoSDK();
  return 0;
}
