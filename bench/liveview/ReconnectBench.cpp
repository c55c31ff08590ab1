// Reconnection under load: the real grid and panes on the offscreen platform
// show 16 simulated cameras; all of them are made unreachable together for
// 5 s and released, cycle after cycle, and then kept away for 2 minutes.
// Prints how long each pane takes to show a picture again after its camera
// returned, the threads and memory over the cycles, and what the retries
// cost the link server (the simulator counts the requests naming each
// camera), side by side with the model of the retry schedule and with the
// steady one try a second of the earlier library as the reference.
//
// Usage: reconnect_bench [--cycles N (50)] [--away-seconds S (120)] [--outage-ms M (5000)]
#include <json/json.h>

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchStart.h"
#include "SimProcess.h"
#include "camera/CMyCamera.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/LibraryPoster.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/WorkerMessages.h"
#include "videolib/RetrySchedule.h"

namespace {

constexpr int kCameras = 16;

using Clock = std::chrono::steady_clock;

std::string Uid(int i) {
  char uid[32];
  std::snprintf(uid, sizeof uid, "RVKR-%03d", i);
  return uid;
}

std::string World() {
  std::string cameras;
  for (int i = 0; i < kCameras; ++i) {
    char entry[256];
    std::snprintf(entry, sizeof entry,
                  R"(%s{ "uid": "%s", "deviceName": "Bench %d", "devicePass": "pw%03d", "deviceType": 91,
                      "isShare": 0, "videoFps": 25, "hdSize": [640, 360], "sdSize": [320, 180] })",
                  i ? ", " : "", Uid(i).c_str(), i, i);
    cameras += entry;
  }
  return R"({ "accounts": [ { "user": "bench@ravik.test", "password": "bench-pass1", "cameras": [ )" + cameras +
         " ] } ] }";
}

long StatusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

void Pump(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

uint64_t LinkRequests(const videolib_test::SimProcess& sim, int camera) {
  std::string body;
  if (sim.Control("GET", "/control/camera/" + Uid(camera), &body) != 200) return 0;
  Json::Value v;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream in(body);
  if (!Json::parseFromStream(reader, in, &v, &errors)) return 0;
  return v["linkRequests"].asUInt64();
}

// Makes every camera unreachable for ms; returns, per camera, when it is
// reachable again (the simulator's deadline, taken from the call's start).
std::vector<Clock::time_point> MakeAllUnreachable(const videolib_test::SimProcess& sim, int ms) {
  std::vector<Clock::time_point> back(kCameras);
  for (int i = 0; i < kCameras; ++i) {
    back[i] = Clock::now() + std::chrono::milliseconds(ms);
    sim.Control("POST", "/control/camera/" + Uid(i) + "/unreachable?ms=" + std::to_string(ms));
  }
  return back;
}

// Seconds from each camera's return until its pane painted a new picture;
// -1 for a pane that showed none within limitSeconds.
std::vector<double> WaitForPictures(CVideoWndManager& grid, const std::vector<Clock::time_point>& back,
                                    int limitSeconds) {
  std::vector<double> seconds(kCameras, -1);
  const auto latest = *std::max_element(back.begin(), back.end());
  // Pictures painted before the return are the last of the old link.
  while (Clock::now() < latest) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < kCameras; ++i)
      if (Clock::now() < back[i]) grid.Pane(i)->TakePaneStats();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto deadline = latest + std::chrono::seconds(limitSeconds);
  int left = kCameras;
  while (left > 0 && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < kCameras; ++i) {
      if (seconds[i] >= 0) continue;
      if (grid.Pane(i)->TakePaneStats().picturesShown > 0) {
        seconds[i] = std::chrono::duration<double>(Clock::now() - back[i]).count();
        --left;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return seconds;
}

// Tries the schedule makes in an outage of outageMs, each failing at once,
// averaged over runs with the library's own jitter.
double ModelTries(int64_t outageMs, int runs) {
  int64_t total = 0;
  for (int r = 0; r < runs; ++r) {
    videolib::RetrySchedule schedule(videolib::RandomJitter());
    int64_t now = 0;
    total += 1;  // the link's end: tried at once
    now += schedule.AfterLinkEnded(0, true);
    while (now < outageMs) {
      ++total;
      now += schedule.AfterFailedTry(now);
    }
  }
  return double(total) / runs;
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 50, awaySeconds = 120, outageMs = 5000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cycles" && i + 1 < argc) cycles = std::max(1, std::atoi(argv[++i]));
    else if (a == "--away-seconds" && i + 1 < argc) awaySeconds = std::max(0, std::atoi(argv[++i]));
    else if (a == "--outage-ms" && i + 1 < argc) outageMs = std::max(100, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: %s [--cycles N] [--away-seconds S] [--outage-ms M]\n", argv[0]);
      return 2;
    }
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows while it runs into a file
  QApplication app(argc, argv);
  videolib_test::SimProcess sim;
  BenchProcess process;
  if (!StartBenchGrid(sim, World(), process)) return 1;
  for (int i = 0; i < kCameras; ++i) {
    char pass[32], name[32];
    std::snprintf(pass, sizeof pass, "pw%03d", i);
    std::snprintf(name, sizeof name, "Bench %d", i);
    process.cameras.Append(std::make_unique<CMyCamera>(name, Uid(i), pass)).SetTypeCode("091");
  }
  QWidget view;
  view.resize(1280, 720);
  view.show();
  int result = 0;
  {
    CameraSessions sessions(process.cameras, nullptr);
    CVideoWndManager grid(&view, kCameras, process.ForGrid(sessions));
    grid.Create();
    grid.SetGridRect(view.rect());
    process.cameras.ForEach([&](CMyCamera& c) {
      grid.Post(WM_GRID_OPEN_CLOSE, ActionOpen, CCameraList::IdentityOf(&c));
      return true;
    });
    std::vector<Clock::time_point> now(kCameras, Clock::now());
    const auto first = WaitForPictures(grid, now, 90);
    if (std::count(first.begin(), first.end(), -1.0) > 0) {
      std::fprintf(stderr, "not every pane shows a picture after 90 s\n");
      result = 1;
    }
    Pump(2000);
    std::printf("reconnect_bench: %d cameras (640x360 25 fps, ravik-sim), 16-pane grid on the offscreen platform\n",
                kCameras);

    // Short outages, all cameras together.
    std::vector<double> returns;
    int missing = 0;
    long threadsFirst = 0, rssFirst = 0;
    for (int c = 0; c < cycles; ++c) {
      const auto back = MakeAllUnreachable(sim, outageMs);
      for (double s : WaitForPictures(grid, back, 30)) {
        if (s < 0) ++missing;
        else returns.push_back(s);
      }
      Pump(1000);
      if ((c + 1) % 10 == 0) std::printf("  cycle %d done\n", c + 1);
      if (c == 0) {
        threadsFirst = StatusField("Threads:");
        rssFirst = StatusField("VmRSS:");
      }
    }
    const long threadsLast = StatusField("Threads:"), rssLast = StatusField("VmRSS:");
    std::printf("\n%d cycles of %d ms away, %d cameras together: picture again after the return\n", cycles,
                outageMs, kCameras);
    std::printf("  p50 %.2f s   p95 %.2f s   max %.2f s   (target p95 <= 3 s); no picture within 30 s: %d\n",
                Percentile(returns, 0.5), Percentile(returns, 0.95),
                returns.empty() ? 0.0 : *std::max_element(returns.begin(), returns.end()), missing);
    std::printf("  threads after cycle 1: %ld, after cycle %d: %ld;  resident memory %ld kB -> %ld kB (%+ld kB)\n",
                threadsFirst, cycles, threadsLast, rssFirst, rssLast, rssLast - rssFirst);

    // A long absence: how soon after the return, and what the retries cost.
    if (awaySeconds > 0) {
      std::vector<uint64_t> before(kCameras);
      for (int i = 0; i < kCameras; ++i) before[i] = LinkRequests(sim, i);
      const auto back = MakeAllUnreachable(sim, awaySeconds * 1000);
      const auto seconds = WaitForPictures(grid, back, 60);
      std::vector<double> got;
      double requests = 0;
      for (int i = 0; i < kCameras; ++i) {
        if (seconds[i] >= 0) got.push_back(seconds[i]);
        requests += double(LinkRequests(sim, i) - before[i]);
      }
      requests /= kCameras;
      // The requests counted include the one that brought the camera back
      // (a resolve and a sign-in) and its tries while the pictures resumed.
      const double model = ModelTries(int64_t(awaySeconds) * 1000, 400) + 2;
      std::printf("\n%d s away, %d cameras: picture again after the return\n", awaySeconds, kCameras);
      std::printf("  p50 %.2f s   p95 %.2f s   max %.2f s   (target <= 40 s); no picture within 60 s: %zu\n",
                  Percentile(got, 0.5), Percentile(got, 0.95),
                  got.empty() ? 0.0 : *std::max_element(got.begin(), got.end()), kCameras - got.size());
      std::printf("\nlink-server requests per camera (resolves and sign-ins naming it)\n");
      std::printf("  %-34s %10s %12s\n", "", "measured", "model");
      std::printf("  %-34s %10.1f %12.1f\n", ("away " + std::to_string(awaySeconds) + " s, then back").c_str(),
                  requests, model);
      std::printf("  %-34s %10s %12.1f   (target <= 150)\n", "away one hour", "-", ModelTries(3600 * 1000, 400));
      std::printf("  %-34s %10s %12.1f   (reference: one try a second)\n", "away one hour, earlier library", "-",
                  3600.0);
    }
  }
  process.cameras.Clear();
  apiReleaseVelmorVideoSDK();
  return result;
}
