// Live view under load: the real grid and panes on the offscreen platform
// show 1, 4 and 16 simulated 720p25 cameras for a fixed time each, and the
// same stream is decoded and scaled by FFmpeg on one thread as the reference.
// Those layouts run with HD forced (automatic quality off, as before it
// existed); then the 16 cameras run again with automatic quality (SD 640x360
// in the grid, its reference the SD stream), and 20 zooms of one pane each
// time how long the HD picture takes to reach the screen.
//
// With --local the 16 cameras are local (RTSP) cameras instead, all fed by
// one GStreamer RTSP server on this machine, once with H.264 and once with
// H.265 at 1280x720 25 fps; the reference decodes each codec's recording.
//
// Usage: liveview_bench [--local] [seconds per layout, default 10]
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "FfmpegReference.h"
#include "BenchStart.h"
#include "SimProcess.h"
#include "camera/CMyCamera.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "camera/LibraryPoster.h"
#include "camera/LocalCameras.h"
#include "support/RtspTestServer.h"
#include "util/MessageThread.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/WorkerMessages.h"

namespace {

constexpr int kCameras = 16;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

std::string World() {
  std::string cameras;
  for (int i = 0; i < kCameras; ++i) {
    char entry[256];
    std::snprintf(entry, sizeof entry,
                  R"(%s{ "uid": "RVKB-%03d", "deviceName": "Bench %d", "devicePass": "pw%03d", "deviceType": 91,
                      "isShare": 0, "videoFps": 25, "hdSize": [1280, 720], "sdSize": [640, 360] })",
                  i ? ", " : "", i, i, i);
    cameras += entry;
  }
  return R"({ "accounts": [ { "user": "bench@ravik.test", "password": "bench-pass1", "cameras": [ )" + cameras +
         " ] } ] }";
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int ProcessThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

double PeakMemoryMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Runs the event loop until done() or the time-out; true when done.
bool RunUntil(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The user-interface thread's CPU time over the wall time of the window:
// what painting, queued hand-overs and timers cost that thread.
class BusyMeter {
 public:
  void Reset() {
    cpuStart_ = ThreadCpu();
    wallStart_ = Wall();
  }
  double BusyFraction() const {
    const double wall = Wall() - wallStart_;
    return wall > 0 ? (ThreadCpu() - cpuStart_) / wall : 0;
  }

 private:
  static double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  }
  static double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  double cpuStart_ = 0;
  double wallStart_ = 0;
};

double Percentile(std::vector<int64_t>& values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[index] / 1000.0;
}

struct LayoutFigures {
  int layout = 0;
  bool autoQuality = false;
  double window = 0;  // seconds measured
  double minFps = 0, meanFps = 0;
  int64_t skipped = 0;
  int64_t decoded = 0;
  int64_t caughtUp = 0;   // units of local cameras left undecoded to catch up with their streams
  double decodedFps = 0;  // pictures decoded per pane per second: what the camera delivered
  double p50 = 0, p95 = 0, p99 = 0;
  double cpuSeconds = 0;
  int64_t shown = 0;
  double busy = 0;
  double peakMB = 0;
  int64_t copies = 0;  // bitstream and plane copies of the frames decoded in the window
  int threads = 0;
  QSize paneSize;
};

bool ShowsSd(const CMyCamera& c) { return c.isHD == 0 && c.pictureHeight > 0 && c.pictureHeight < 720; }

// Runs after the window, with the grid still up.
using AfterWindow = std::function<void(CVideoWndManager& grid, const std::vector<CMyCamera*>& cameras)>;

LayoutFigures MeasureLayout(BenchProcess& process, QWidget& view, int layout, int seconds, BusyMeter& busy,
                            std::string* recording, bool autoQuality = false, const AfterWindow& after = {}) {
  LayoutFigures f;
  f.layout = layout;
  f.autoQuality = autoQuality;
  process.state.autoQuality = autoQuality ? 1 : 0;
  CameraSessions sessions(process.cameras, nullptr);
  CVideoWndManager grid(&view, layout, process.ForGrid(sessions));
  grid.Create();
  grid.SetGridRect(view.rect());
  std::vector<CMyCamera*> cameras;
  process.cameras.ForEach([&](CMyCamera& c) {
    if (static_cast<int>(cameras.size()) < layout) cameras.push_back(&c);
    return true;
  });
  for (CMyCamera* camera : cameras)
    grid.Post(WM_GRID_OPEN_CLOSE, ActionOpen, CCameraList::IdentityOf(camera));
  const bool allShowing = RunUntil(
      [&] {
        for (int i = 0; i < layout; ++i)
          if (!grid.Pane(i)->HasPicture()) return false;
        return true;
      },
      90);
  if (!allShowing) std::fprintf(stderr, "layout %d: not every pane shows a picture after 90 s\n", layout);
  if (autoQuality && !RunUntil(
                         [&] {
                           for (CMyCamera* c : cameras)
                             if (!ShowsSd(*c)) return false;
                           return true;
                         },
                         30))
    std::fprintf(stderr, "layout %d: not every camera sends SD after 30 s\n", layout);
  RunUntil([] { return false; }, 2);  // settle

  // A short recording of the first camera is the reference's input.
  if (recording && recording->empty()) {
    VELMOR_HANDLE h = cameras[0]->cameraHandle;
    const std::string folder = std::filesystem::temp_directory_path().string() + "/";
    if (apiCameraStartRecordingForMP4(h, folder.c_str(), cameras[0]->pictureWidth, cameras[0]->pictureHeight) ==
        RECORD_STARTED) {
      RunUntil([] { return false; }, 6);
      char path[1024] = {};
      apiCameraGetRecordingPath(h, path, sizeof path);
      apiCameraStopRecording(h);
      *recording = path;
    }
  }

  std::vector<int64_t> skipBefore(layout), decodedBefore(layout), copiesBefore(layout), behindBefore(layout);
  for (int i = 0; i < layout; ++i) {
    skipBefore[i] = grid.Pane(i)->PicturesSkipped();
    VelmorCameraStats stats{};
    apiCameraGetStats(cameras[i]->cameraHandle, &stats);
    decodedBefore[i] = stats.picturesDecoded;
    copiesBefore[i] = stats.bitstreamCopies + stats.pictureCopies;
    behindBefore[i] = stats.framesSkippedBehind;
    grid.Pane(i)->TakePaneStats();
  }
  f.paneSize = grid.Pane(layout - 1)->PictureRect().size();
  const double cpuStart = ProcessCpuSeconds();
  busy.Reset();
  const auto windowStart = std::chrono::steady_clock::now();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  // Rates over the window as it really ran: a loaded machine ends it late.
  const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - windowStart).count();
  f.busy = busy.BusyFraction();
  f.threads = ProcessThreads();
  f.cpuSeconds = ProcessCpuSeconds() - cpuStart;

  std::vector<int64_t> latencies;
  f.minFps = 1e9;
  for (int i = 0; i < layout; ++i) {
    PaneStats stats = grid.Pane(i)->TakePaneStats();
    const double fps = static_cast<double>(stats.picturesShown) / window;
    f.minFps = std::min(f.minFps, fps);
    f.meanFps += fps / layout;
    f.shown += stats.picturesShown;
    latencies.insert(latencies.end(), stats.latenciesUs.begin(), stats.latenciesUs.end());
    f.skipped += grid.Pane(i)->PicturesSkipped() - skipBefore[i];
    VelmorCameraStats camStats{};
    apiCameraGetStats(cameras[i]->cameraHandle, &camStats);
    f.decoded += camStats.picturesDecoded - decodedBefore[i];
    f.copies += camStats.bitstreamCopies + camStats.pictureCopies - copiesBefore[i];
    f.caughtUp += camStats.framesSkippedBehind - behindBefore[i];
  }
  f.decodedFps = static_cast<double>(f.decoded) / window / layout;
  f.p50 = Percentile(latencies, 0.50);
  f.p95 = Percentile(latencies, 0.95);
  f.p99 = Percentile(latencies, 0.99);
  f.peakMB = PeakMemoryMB();
  f.window = window;
  if (after) after(grid, cameras);
  return f;  // the grid's destruction closes the cameras
}

// Zooms pane after pane of the automatic-quality grid and times, for each,
// zoom to the first HD picture painted (camera 1280x720 decoded and shown).
std::vector<int64_t> MeasureZoomToHd(CVideoWndManager& grid, const std::vector<CMyCamera*>& cameras, int zooms) {
  using Clock = std::chrono::steady_clock;
  std::vector<int64_t> timesUs;
  std::vector<Clock::time_point> hdAt(cameras.size(), Clock::time_point::min());
  for (int k = 0; k < zooms; ++k) {
    const int index = k % static_cast<int>(cameras.size());
    CMyCamera& camera = *cameras[index];
    CVideoWnd* pane = grid.Pane(index);
    // A camera zoomed before goes back to SD 10 s after its HD, and its next
    // switch may follow only 10 s after that: a zoom sooner would time the
    // grid's spacing, not the switch.
    if (hdAt[index] != Clock::time_point::min()) {
      const auto ready = hdAt[index] + std::chrono::seconds(21);
      RunUntil([&] { return Clock::now() >= ready; }, 30);
    }
    if (!RunUntil([&] { return ShowsSd(camera); }, 30)) {
      std::fprintf(stderr, "zoom %d: camera %d is not at SD\n", k, index);
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    grid.Zoom(index);
    bool hdDecoded = false;
    const bool shown = RunUntil(
        [&] {
          if (!hdDecoded && camera.pictureHeight >= 720) {
            hdDecoded = true;
            pane->TakePaneStats();  // count only what is painted from now on
            return false;
          }
          return hdDecoded && pane->TakePaneStats().picturesShown > 0;
        },
        15);
    const auto end = std::chrono::steady_clock::now();
    grid.UnZoom(index);
    if (!shown) {
      std::fprintf(stderr, "zoom %d: no HD picture within 15 s\n", k);
      continue;
    }
    hdAt[index] = end;
    timesUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    RunUntil([] { return false; }, 1);
  }
  return timesUs;
}

void PrintHead() {
  std::printf("\n%-5s %-7s %-10s %-9s %-9s %-9s %-8s %-8s %-8s %-8s %-11s %-11s %-8s %-7s %-9s %-8s %-7s\n", "panes",
            "qual", "pane", "in/pane", "fps/pane", "fps(min)", "skipped", "p50 ms", "p95 ms", "p99 ms", "cpu ms/shown", "ref ms/frame",
            "cpu/ref", "UI busy", "peak MB", "copies/f", "threads");
}

void PrintRow(const LayoutFigures& f, const std::string& recording) {
  const ReferenceFigures ref =
      RunFfmpegReference(recording, f.paneSize.width(), f.paneSize.height());
  const double cpuPerShown = f.shown > 0 ? f.cpuSeconds / f.shown : 0;
  // The reference decodes every frame once; the client decoded f.decoded frames in the window.
  const double refTotal = ref.CpuPerFrame() * static_cast<double>(f.decoded);
  char paneText[32];
  std::snprintf(paneText, sizeof paneText, "%dx%d", f.paneSize.width(), f.paneSize.height());
  std::printf("%-5s %-7d %-10s %-9.1f %-9.1f %-9.1f %-8lld %-8.1f %-8.1f %-8.1f %-11.2f %-11.2f %-8.2f %-7.1f%% %-9.0f %-8.2f %-7d\n",
              f.autoQuality ? "auto" : "HD", f.layout, paneText, f.decodedFps, f.meanFps, f.minFps, static_cast<long long>(f.skipped), f.p50, f.p95, f.p99,
              cpuPerShown * 1000, ref.ok ? ref.CpuPerFrame() * 1000 : -1.0, refTotal > 0 ? f.cpuSeconds / refTotal : 0,
              f.busy * 100, f.peakMB, f.decoded > 0 ? double(f.copies) / double(f.decoded) : 0.0, f.threads);
  if (!ref.ok) std::printf("  reference failed: %s\n", ref.error.c_str());
  if (f.caughtUp > 0)
    std::printf("  caught up: %lld units left undecoded (%.1f per pane per second) where the reader fell behind "
                "its stream\n",
                static_cast<long long>(f.caughtUp), double(f.caughtUp) / f.window / f.layout);
}

// 16 local cameras from one RTSP server, per codec; the server's streams
// are encoded here first.
int RunLocal(BenchProcess& process, int seconds, QWidget& view, BusyMeter& busy) {
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("ravik-liveview-local-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  std::printf("liveview_bench --local: encoding the server's 1280x720 25 fps streams...\n");
  std::fflush(stdout);
  const std::string h264 = RtspTestServer::MakeStream(dir, "h264", 1280, 720, 4);
  const std::string h265 = RtspTestServer::MakeStream(dir, "h265", 1280, 720, 4);
  RtspTestServer server;
  if (h264.empty() || h265.empty() ||
      !server.Start({{"/h264", h264}, {"/h265", h265}}, "bench", "bench-pass", dir)) {
    std::fprintf(stderr, "the RTSP server did not start: %s\n", server.Error().c_str());
    return 1;
  }
  StartBenchLibrary(process);
  std::printf("liveview_bench --local: %d s per run, view %dx%d, 16 local cameras 1280x720 at 25 fps "
              "from one RTSP server (GStreamer, same machine)\n",
              seconds, kViewWidth, kViewHeight);
  struct Run {
    const char* codec;
    const char* path;
    LayoutFigures figures;
    std::string recording;
  };
  std::vector<Run> runs = {{"H.264", "/h264", {}, {}}, {"H.265", "/h265", {}, {}}};
  for (Run& run : runs) {
    process.cameras.Clear();
    std::vector<LocalCameraRecord> records;
    for (int i = 0; i < kCameras; ++i) {
      records.push_back({"lan-bench-" + std::to_string(i), "LAN " + std::to_string(i), "bench-pass",
                         "bench@ravik.test", server.Url(run.path), "", "bench", ""});
    }
    AddLocalCameras(records, process.cameras, nullptr);
    run.figures = MeasureLayout(process, view, kCameras, seconds, busy, &run.recording);
    std::fflush(stdout);
  }
  PrintHead();
  for (const Run& run : runs) {
    std::printf("%s:\n", run.codec);
    PrintRow(run.figures, run.recording);
  }
  std::printf("\nlatency here: first packet's arrival, carried on by the stream's own clock, to the paint "
              "(an RTSP camera's capture clock is not known);\ncpu/ref: whole-process CPU against FFmpeg's "
              "one-thread decode+scale of a recording of the same codec made in this run.  Targets: fps >= 24 each, p95 <= 60 ms,\n"
              "cpu/ref <= 1.3.  The RTSP server's own CPU is not counted.\n");
  for (const Run& run : runs)
    if (!run.recording.empty()) std::filesystem::remove(run.recording);
  process.cameras.Clear();
  apiReleaseVelmorVideoSDK();
  server.Stop();
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool local = argc > 1 && std::string(argv[1]) == "--local";
  const int secondsArg = local ? 2 : 1;
  const int seconds = argc > secondsArg ? std::max(2, std::atoi(argv[secondsArg])) : 10;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  BenchProcess process;
  if (local) {
    QWidget view;
    view.resize(kViewWidth, kViewHeight);
    view.show();
    BusyMeter busy;
    return RunLocal(process, seconds, view, busy);
  }

  videolib_test::SimProcess sim;
  if (!StartBenchGrid(sim, World(), process)) return 1;
  // Without a database: the stream-quality requests of automatic quality
  // still go out and their answers are still awaited.
  CommandChannel commands(nullptr, process.cameras);
  for (int i = 0; i < kCameras; ++i) {
    char uid[32], pass[32], name[32];
    std::snprintf(uid, sizeof uid, "RVKB-%03d", i);
    std::snprintf(pass, sizeof pass, "pw%03d", i);
    std::snprintf(name, sizeof name, "Bench %d", i);
    CMyCamera& camera = process.cameras.Append(std::make_unique<CMyCamera>(name, uid, pass));
    camera.SetTypeCode("091");
    camera.commands = &commands;
  }

  QWidget view;
  view.resize(kViewWidth, kViewHeight);
  view.show();
  BusyMeter busy;

  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("machine load average before the run: %.2f (cores: %u)\n", load[0], std::thread::hardware_concurrency());
  std::printf("liveview_bench: %d s per layout, view %dx%d, cameras 1280x720 at 25 fps (ravik-sim)\n", seconds,
              kViewWidth, kViewHeight);
  std::vector<LayoutFigures> results;
  std::string recording;
  for (int layout : {1, 4, 16}) {
    results.push_back(MeasureLayout(process, view, layout, seconds, busy, layout == 1 ? &recording : nullptr));
    std::fflush(stdout);
  }
  std::string sdRecording;
  std::vector<int64_t> zoomTimes;
  constexpr int kZooms = 20;
  results.push_back(MeasureLayout(process, view, 16, seconds, busy, &sdRecording, true,
                                  [&](CVideoWndManager& grid, const std::vector<CMyCamera*>& cameras) {
                                    zoomTimes = MeasureZoomToHd(grid, cameras, kZooms);
                                  }));

  PrintHead();
  for (const LayoutFigures& f : results) PrintRow(f, f.autoQuality ? sdRecording : recording);
  // Automatic quality against HD forced, 16 cameras each.
  const LayoutFigures& hd16 = results[2];
  const LayoutFigures& auto16 = results[3];
  const double hdCores = hd16.window > 0 ? hd16.cpuSeconds / hd16.window : 0;
  const double autoCores = auto16.window > 0 ? auto16.cpuSeconds / auto16.window : 0;
  std::printf("\n16 cameras, whole-process CPU in cores: automatic quality %.3f, HD forced %.3f (auto/HD %.2f);\n"
              "  automatic: fps(min) %.1f, p95 %.1f ms (targets: CPU <= 0.35 core, fps >= 24 each, p95 <= 60 ms)\n",
              autoCores, hdCores, hdCores > 0 ? autoCores / hdCores : 0, auto16.minFps, auto16.p95);
  std::vector<int64_t> zooms = zoomTimes;
  std::printf("zoom to HD on screen over %zu of %d zooms: p50 %.0f ms, p95 %.0f ms, max %.0f ms (target p95 <= 1500 ms)\n",
              zooms.size(), kZooms, Percentile(zooms, 0.50), Percentile(zooms, 0.95), Percentile(zooms, 1.0));

  std::printf("\nqual: HD forced (automatic quality off) or auto (SD in the grid);\n"
              "in/pane: pictures decoded per pane per second (what the cameras delivered);\n"
              "fps/pane: new pictures painted per pane per second; skipped: pictures replaced before shown;\n"
              "latency: camera capture time stamp to the paint that showed the picture;\n"
              "cpu/ref: whole-process CPU in the window / (FFmpeg one-thread decode+scale CPU per frame x frames\n"
              "decoded in the window), the reference decoding the same camera stream recorded in this run.\n"
              "copies/f: copies of the bitstream (socket to decoder) and of decoded planes per decoded frame;\n"
              "threads: threads in this process while the layout streams.\n"
              "targets for 16 panes: fps >= 24 each, p95 <= 60 ms, p99 <= 100 ms, cpu/ref <= 1.3, UI busy <= 25 %%,\n"
              "peak memory <= 700 MB.\n");
  if (!recording.empty()) std::filesystem::remove(recording);
  if (!sdRecording.empty()) std::filesystem::remove(sdRecording);
  process.cameras.Clear();
  apiReleaseVelmorVideoSDK();
  return 0;
}
