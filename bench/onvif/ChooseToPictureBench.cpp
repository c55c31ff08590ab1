// choose_to_picture_bench: how soon a camera chosen in the search list shows
// its first picture.  Against one ravik-sim ONVIF camera on loopback, each
// run does what the Add Camera dialog does after a choice: a fresh client
// signs in on the camera's clock and learns its streams (DeviceProbe), then
// the main stream is opened as the dialog's Test opens it and its first
// picture decoded.  Prints each run's figure and the worst beside the 2 s
// target.  A program run by hand.
//
// The simulator's RTSP server starts a stream's encoder for its first viewer
// and ends it with its last, which a real camera never does; with --warm a
// viewer of its own keeps the main stream running, so the figure is the
// client's part alone.
#include <json/json.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "onvif/DeviceProbe.h"
#include "onvif/OnvifClient.h"
#include "support/QtWaitUntil.h"
#include "support/RavikSimProcess.h"
#include "videolib/RtspSource.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

using namespace std::chrono_literals;

constexpr double kTargetSeconds = 2.0;
constexpr int kPictureTimeoutMs = 15000;  // as the dialog's Test
constexpr char kPassword[] = "bench-pass1";

// One PTZ camera the size of a common home camera's main stream.
std::string World() {
  Json::Value world;
  Json::Value account;
  account["user"] = "bench@ravik.test";
  account["password"] = "bench-pass1";
  account["cameras"] = Json::Value(Json::arrayValue);
  world["accounts"].append(account);
  Json::Value camera;
  camera["name"] = "porch";
  camera["user"] = "admin";
  camera["password"] = kPassword;
  camera["ptz"] = true;
  camera["mainSize"].append(1280);
  camera["mainSize"].append(720);
  camera["subSize"].append(640);
  camera["subSize"].append(360);
  camera["fps"] = 15;
  world["onvifCameras"].append(camera);
  world["onvif"]["basePort"] = 0;
  world["onvif"]["rtspPort"] = 0;
  return Json::writeString(Json::StreamWriterBuilder(), world);
}

struct Run {
  double probeSeconds = 0;    // choice to stream address
  double pictureSeconds = 0;  // choice to first decoded picture
  std::string failure;
};

Run TimeOneChoice(const std::string& deviceUrl) {
  Run run;
  QElapsedTimer clock;
  clock.start();
  onvif::OnvifClient client(deviceUrl, onvif::Credentials{"admin", kPassword});
  onvif::DeviceProbe probe(client);
  std::optional<onvif::DeviceProbeResult> result;
  probe.Start([&](onvif::DeviceProbeResult answer) { result = std::move(answer); });
  if (!test_support::WaitUntilWithEvents([&] { return result.has_value(); }, 30s)) {
    run.failure = "the camera's streams were never learnt";
    return run;
  }
  if (!result->ok()) {
    run.failure = "learning the streams failed: " + result->failure;
    return run;
  }
  run.probeSeconds = clock.nsecsElapsed() / 1e9;
  VelmorLocalProbe picture{};
  const int outcome = apiProbeLocalCamera(result->mainStreamUri.c_str(), "admin", kPassword,
                                          kPictureTimeoutMs, &picture);
  run.pictureSeconds = clock.nsecsElapsed() / 1e9;
  if (outcome == LOCAL_PROBE_OK && (picture.width != 1280 || picture.height != 720))
    run.failure = "the main stream is " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
  apiFreeLocalProbe(&picture);
  if (outcome != LOCAL_PROBE_OK) run.failure = "no picture (probe result " + std::to_string(outcome) + ")";
  return run;
}

// Watches a stream without decoding until told to stop, so the server keeps
// its encoder running.
class StreamWatcher {
 public:
  explicit StreamWatcher(std::string url)
      : thread_([this, url = std::move(url)] {
          videolib::RtspSource source([this] { return stop_.load(); });
          if (source.Open(url, "admin", kPassword, true, 10'000'000) != videolib::RtspOpen::Ok) return;
          videolib::MediaUnitPtr unit;
          while (!stop_ && source.Next(false, &unit) != videolib::RtspSource::Read::Ended) {
          }
        }) {}
  ~StreamWatcher() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool warm = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--warm") == 0)
      warm = true;
    else
      runs = std::clamp(std::atoi(argv[i]), 1, 50);
  }
  QCoreApplication app(argc, argv);
  SimProcess sim(RAVIK_SIM_PATH, World());
  if (!sim.Running()) {
    std::fprintf(stderr, "choose_to_picture_bench: ravik-sim did not start: %s\n", sim.Error().c_str());
    return 1;
  }
  const Json::Value cameras = sim.ControlGet("/control/onvif/cameras")["cameras"];
  if (cameras.empty()) {
    std::fprintf(stderr, "choose_to_picture_bench: the simulator lists no ONVIF camera\n");
    return 1;
  }
  const std::string deviceUrl = cameras[0]["deviceUrl"].asString();
  apiInitVelmorVideoSDK();
  apiEnableVelmorVideoSDKLog(0);
  std::optional<StreamWatcher> watcher;
  if (warm) {
    watcher.emplace(cameras[0]["mainStream"].asString());
    std::this_thread::sleep_for(3s);  // a bench, not a test: let the encoder start
  }
  double worst = 0;
  int failed = 0;
  for (int i = 1; i <= runs; ++i) {
    const Run run = TimeOneChoice(deviceUrl);
    if (run.failure.empty()) {
      std::printf("run %d: streams learnt after %.3f s, first main-stream picture after %.3f s\n", i,
                  run.probeSeconds, run.pictureSeconds);
      worst = std::max(worst, run.pictureSeconds);
    } else {
      std::printf("run %d: %s\n", i, run.failure.c_str());
      ++failed;
    }
    std::fflush(stdout);
  }
  watcher.reset();
  apiReleaseVelmorVideoSDK();
  std::printf("choose a found camera to first picture (1280x720 main stream%s): worst %.3f s of %d runs "
              "(target: at most %.1f s)%s\n",
              warm ? ", kept running" : ", started per run", worst, runs, kTargetSeconds,
              failed ? ", some runs failed" : (worst <= kTargetSeconds ? "" : ", over the target"));
  return failed ? 1 : 0;
}
