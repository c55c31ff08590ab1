/*
 * Runs ravik-cam's discover, onvif and ptz commands against ONVIF cameras on a Qt event loop of
 * their own. Each command checks its arguments, starts one asynchronous operation and then blocks
 * in Waiter::Run until a callback calls Finish with the exit status. Nested callbacks chain the
 * steps: device probe, then a PTZ request, a timer and a stop. The client, the discovery objects
 * and the waiter live on the command function's stack, and the lambdas capture them by reference,
 * so these objects last only until Run returns.
 */
#include "OnvifCommands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "onvif/DeviceProbe.h"
#include "onvif/MulticastDiscovery.h"
#include "onvif/OnvifClient.h"
#include "onvif/PtzReplies.h"
#include "onvif/PtzRequests.h"
#include "onvif/UnicastDiscovery.h"

namespace {

using namespace std::chrono_literals;
// The exit status for a usage error; the caller prints the usage text.
constexpr int kUsage = 2;

// Only a whole, finite number inside [low, high] is accepted. For example, "2.5" gives 2.5, while
// "", "2s", "nan" or a value out of range give nullopt.
std::optional<double> Number(const std::string& text, double low, double high) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

// Runs the event loop until Finish is called (the callbacks call it).
class Waiter {
 public:
  // finished_ is set as well, so a Finish that comes before Run makes Run return at once instead
  // of entering exec with nobody left to quit it.
  void Finish(int status) {
    status_ = status;
    finished_ = true;
    loop_.quit();
  }
  int Run() {
    if (!finished_) loop_.exec();
    return status_;
  }

 private:
  QEventLoop loop_;
  int status_ = 1;
  bool finished_ = false;
};

const char* DescribeDiscoveryError(onvif::DiscoveryError error) {
  switch (error) {
    // Called only for errors; kNone never reaches the output.
    case onvif::DiscoveryError::kNone: return "";
    case onvif::DiscoveryError::kBadAddress: return "not an address (HOST or HOST:PORT)";
    case onvif::DiscoveryError::kNameNotFound: return "host name not found";
    case onvif::DiscoveryError::kSocket: return "no interface to search on (up, able to multicast, as named)";
  }
  return "";
}

void PrintCameras(const std::vector<onvif::DiscoveredCamera>& cameras) {
  for (const onvif::DiscoveredCamera& camera : cameras) {
    // A camera without a sender address is listed under the host of its device-service URL
    // instead.
    const std::string address = camera.senderAddress.empty()
                                    ? QUrl(QString::fromStdString(camera.deviceServiceUrl)).host().toStdString()
                                    : camera.senderAddress;
    std::printf("%s\t%s\t%s\t%s\n", address.c_str(), camera.deviceServiceUrl.c_str(),
                camera.maker.empty() ? "-" : camera.maker.c_str(), camera.model.empty() ? "-" : camera.model.c_str());
  }
  // "1 camera found", otherwise plural, including "0 cameras found".
  std::printf("%zu camera%s found\n", cameras.size(), cameras.size() == 1 ? "" : "s");
}

int Discover(const OnvifCommandLine& line) {
  std::chrono::milliseconds window = onvif::kSearchWindow;
  // args[0] is the command word, so at most one argument may follow: the window in seconds, 0.1 to
  // 3600. For example, "2.5" becomes 2500 ms.
  if (line.args.size() > 2) return kUsage;
  if (line.args.size() == 2) {
    const std::optional<double> seconds = Number(line.args[1], 0.1, 3600);
    if (!seconds) return kUsage;
    window = std::chrono::milliseconds(static_cast<long>(*seconds * 1000));
  }
  Waiter waiter;
  // Runs once when the search ends. A bad --address is a usage error (2); the other errors exit 1.
  auto done = [&](onvif::DiscoveryResult result) {
    if (result.error != onvif::DiscoveryError::kNone) {
      std::fprintf(stderr, "ravik-cam: %s\n", DescribeDiscoveryError(result.error));
      return waiter.Finish(result.error == onvif::DiscoveryError::kBadAddress ? kUsage : 1);
    }
    PrintCameras(result.cameras);
    waiter.Finish(0);
  };
  // Both objects are built, but only one is started. Both stay alive until Run returns, which the
  // running search and its callback need.
  onvif::UnicastDiscovery unicast;
  onvif::MulticastDiscovery multicast;
  if (!line.address.empty()) {
    unicast.Start(line.address, window, done);
  } else {
    multicast.Start(window, done, line.interfaceName);
  }
  return waiter.Run();
}

std::string Seconds(onvif::CameraClock::Clock::duration offset) {
  char text[48];
  // Signed seconds with three decimals, for example "+1.250 s" or "-0.003 s".
  std::snprintf(text, sizeof text, "%+.3f s", std::chrono::duration<double>(offset).count());
  return text;
}

void PrintDevice(const onvif::DeviceProbeResult& r) {
  std::printf("manufacturer: %s\nmodel: %s\nfirmware: %s\nserial: %s\nclock offset: %s (camera minus this computer)\n",
              r.information.manufacturer.c_str(), r.information.model.c_str(), r.information.firmwareVersion.c_str(),
              r.information.serialNumber.c_str(), Seconds(r.clockOffset).c_str());
  for (size_t i = 0; i < r.profiles.size(); ++i) {
    const onvif::MediaProfile& p = r.profiles[i];
    const int index = static_cast<int>(i);
    // A profile is compared with both streams.main and streams.sub by index, so one profile can be
    // marked as both.
    std::printf("profile %s \"%s\": %s %dx%d%s%s%s\n", p.token.c_str(), p.name.c_str(),
                p.encoding.empty() ? "no video" : p.encoding.c_str(), p.width, p.height, p.HasPtz() ? ", PTZ" : "",
                index == r.streams.main ? ", main stream" : "", index == r.streams.sub ? ", sub stream" : "");
  }
  std::printf("main stream: %s\nsub stream: %s\nsnapshot: %s\n", r.mainStreamUri.empty() ? "-" : r.mainStreamUri.c_str(),
              r.subStreamUri.empty() ? "-" : r.subStreamUri.c_str(), r.snapshotUri.empty() ? "-" : r.snapshotUri.c_str());
}

// Learns the camera (DeviceProbe), then hands it on; a failure is said and is exit 1.
void WithDevice(onvif::OnvifClient& client, Waiter& waiter,
                std::function<void(const onvif::DeviceProbeResult&)> next) {
  auto* probe = new onvif::DeviceProbe(client, &client);
  // next is moved into the callback, which runs after WithDevice has returned; waiter is captured
  // by reference and stays alive because the caller is blocked in Run.
  probe->Start([&waiter, next = std::move(next)](onvif::DeviceProbeResult result) {
    if (!result.ok()) {
      std::fprintf(stderr, "ravik-cam: %s\n",
                   result.error == onvif::CallError::kWrongPassword ? "wrong user name or password"
                                                                    : result.failure.c_str());
      return waiter.Finish(1);
    }
    next(result);
  });
}

int Onvif(const OnvifCommandLine& line) {
  // Exactly one argument, the device-service URL; the user name and password come from the
  // options.
  if (line.args.size() != 2) return kUsage;
  Waiter waiter;
  onvif::OnvifClient client(line.args[1], {line.user, line.password});
  WithDevice(client, waiter, [&](const onvif::DeviceProbeResult& result) {
    PrintDevice(result);
    waiter.Finish(0);
  });
  return waiter.Run();
}

// One PTZ request; its failure is said and ends with exit 1.
void CallPtz(onvif::OnvifClient& client, Waiter& waiter, const onvif::SoapRequest& request, const char* what,
             std::function<void(const onvif::CallResult&)> next) {
  // A failed call prints what failed and exits 1; only a success reaches next.
  client.Call(request, [&waiter, what, next = std::move(next)](onvif::CallResult result) {
    if (!result.ok()) {
      std::fprintf(stderr, "ravik-cam: %s: %s\n", what, onvif::DescribeCall(result).c_str());
      return waiter.Finish(1);
    }
    next(result);
  });
}

int Ptz(const OnvifCommandLine& line) {
  const std::vector<std::string>& a = line.args;
  const size_t n = a.size();
  std::optional<onvif::PtzVelocity> velocity;
  std::optional<double> seconds;
  // Three forms: "move PAN TILT ZOOM SECONDS" (7 words with the command and URL), "preset NAME"
  // (4) and "home" (3). Speeds range from -1 to 1 and the time from 0.1 to 600 s; anything else is
  // exit 2 before any network call.
  if (n == 7 && a[2] == "move") {
    const auto pan = Number(a[3], -1, 1), tilt = Number(a[4], -1, 1), zoom = Number(a[5], -1, 1);
    seconds = Number(a[6], 0.1, 600);
    if (!pan || !tilt || !zoom || !seconds) return kUsage;
    velocity = onvif::PtzVelocity{*pan, *tilt, *zoom};
  } else if (!(n == 4 && a[2] == "preset") && !(n == 3 && a[2] == "home")) {
    return kUsage;
  }
  Waiter waiter;
  onvif::OnvifClient client(a[1], {line.user, line.password});
  WithDevice(client, waiter, [&](const onvif::DeviceProbeResult& device) {
    // The PTZ calls that follow go to the service addresses the probe learned.
    client.SetServiceAddresses(device.services);
    // The main stream's profile when it can move the camera, else the first that can.
    std::string token;
    // main is checked to be non-negative before it is used as an index; the loop then takes the
    // first PTZ profile only while token is still empty.
    if (device.streams.main >= 0 && device.profiles[static_cast<size_t>(device.streams.main)].HasPtz()) {
      token = device.profiles[static_cast<size_t>(device.streams.main)].token;
    }
    for (const onvif::MediaProfile& profile : device.profiles) {
      if (token.empty() && profile.HasPtz()) token = profile.token;
    }
    if (token.empty()) {
      std::fprintf(stderr, "ravik-cam: the camera has no PTZ profile\n");
      return waiter.Finish(1);
    }
    if (velocity) {
      // For example, 2.5 s gives 2500 ms, and the move request asks for 3500 ms, so our Stop is
      // due before the camera's own limit.
      const auto duration = std::chrono::milliseconds(static_cast<long>(*seconds * 1000));
      // The camera stops by itself a little after the time, should our Stop be lost.
      CallPtz(client, waiter, onvif::ContinuousMoveRequest(token, *velocity, duration + 1s), "move",
              [&, token, duration](const onvif::CallResult&) {
                std::printf("moving for %.1f s\n", *seconds);
                std::fflush(stdout);
                // The stop is timed from the moment the move was accepted. Because client is the
                // timer's context, the timer cannot fire after the client is gone.
                QTimer::singleShot(duration, &client, [&, token] {
                  CallPtz(client, waiter, onvif::StopRequest(token), "stop", [&](const onvif::CallResult&) {
                    std::printf("stopped\n");
                    waiter.Finish(0);
                  });
                });
              });
    } else if (a[2] == "home") {
      CallPtz(client, waiter, onvif::GotoHomePositionRequest(token), "home", [&](const onvif::CallResult&) {
        std::printf("going home\n");
        waiter.Finish(0);
      });
    } else {
      // A preset is chosen by name: GetPresets comes first, then GotoPreset with the token of the
      // matching preset.
      CallPtz(client, waiter, onvif::GetPresetsRequest(token), "presets", [&, token](const onvif::CallResult& r) {
        const auto presets = onvif::ParsePresets(r.body);
        if (!presets.ok()) {
          std::fprintf(stderr, "ravik-cam: presets: %s\n", onvif::DescribeFailure(presets.failure).c_str());
          return waiter.Finish(1);
        }
        std::string names;
        for (const onvif::PtzPreset& preset : presets.value) {
          if (preset.name == a[3]) {
            // Returns at the first match, and the chained call finishes the waiter; names is
            // collected only for the no-match message below.
            return CallPtz(client, waiter, onvif::GotoPresetRequest(token, preset.token), "go to preset",
                           [&](const onvif::CallResult&) {
                             std::printf("going to preset %s\n", a[3].c_str());
                             waiter.Finish(0);
                           });
          }
          // Names are joined with commas, for example "a, b, c".
          names += (names.empty() ? "" : ", ") + preset.name;
        }
        std::fprintf(stderr, "ravik-cam: no preset named %s (the camera has: %s)\n", a[3].c_str(),
                     names.empty() ? "none" : names.c_str());
        waiter.Finish(1);
      });
    }
  });
  return waiter.Run();
}

}  // namespace

// The only words RunOnvifCommand accepts.
bool IsOnvifCommand(const std::string& word) { return word == "discover" || word == "onvif" || word == "ptz"; }

int RunOnvifCommand(const OnvifCommandLine& line) {
  // QCoreApplication keeps references to argc and argv, so they are static and outlive the app.
  static int argc = 1;
  static char name[] = "ravik-cam";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // main calls this only after args[0] passed IsOnvifCommand, so args is not empty, and any word
  // other than the first two is ptz.
  const std::string& command = line.args.front();
  if (command == "discover") return Discover(line);
  if (command == "onvif") return Onvif(line);
  return Ptz(line);
}
