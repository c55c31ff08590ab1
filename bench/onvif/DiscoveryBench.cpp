// discovery_bench: how soon a search lists ravik-sim's 16 ONVIF cameras, in
// a private network namespace of its own so that nothing leaves this
// machine.  Prints each search's figure and
// the worst beside the 3 s target.  A program run by hand, as root.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "DiscoveryDevices.h"
#include "PrivateNetwork.h"
#include "onvif/MulticastDiscovery.h"
#include "support/QtWaitUntil.h"

namespace {

constexpr size_t kCameras = 16;
constexpr double kTargetSeconds = 3.0;

// Seconds from Start to the list holding every camera, or nullopt when the
// search ended without.
std::optional<double> TimeOneSearch() {
  onvif::MulticastDiscovery search;
  QElapsedTimer clock;
  std::optional<double> complete;
  bool ended = false;
  search.SetOnChange([&](const std::vector<onvif::DiscoveredCamera>& cameras) {
    if (!complete && cameras.size() >= kCameras) complete = clock.nsecsElapsed() / 1e9;
  });
  clock.start();
  search.Start(onvif::kSearchWindow, [&](onvif::DiscoveryResult) { ended = true; });
  WaitUntilWithEvents([&] { return ended; }, onvif::kSearchWindow * 4);
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  const int searches = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100) : 5;
  if (geteuid() != 0) {
    std::fprintf(stderr, "discovery_bench: run as root: it makes its own network namespace\n");
    return 1;
  }
  if (const std::string failure = netns_test::EnterPrivateNetwork(); !failure.empty()) {
    std::fprintf(stderr, "discovery_bench: no private network: %s\n", failure.c_str());
    return 1;
  }
  QCoreApplication app(argc, argv);
  netns_test::DeviceOptions options;
  options.cameras = static_cast<int>(kCameras);
  options.simulator = true;  // ravik-sim's cameras, as a user's search would meet them
  netns_test::DiscoveryDevices devices(options);
  if (!devices.ready()) {
    std::fprintf(stderr, "discovery_bench: the cameras did not start\n");
    return 1;
  }
  double worst = 0;
  int incomplete = 0;
  for (int i = 1; i <= searches; ++i) {
    const std::optional<double> seconds = TimeOneSearch();
    if (seconds) {
      std::printf("search %d: %zu cameras listed after %.3f s\n", i, kCameras, *seconds);
      worst = std::max(worst, *seconds);
    } else {
      std::printf("search %d: the list never held all %zu cameras\n", i, kCameras);
      ++incomplete;
    }
    std::fflush(stdout);
  }
  std::printf("search to complete list, %zu cameras: worst %.3f s of %d searches (target: at most %.1f s)%s\n",
              kCameras, worst, searches, kTargetSeconds,
              incomplete ? ", some never complete" : (worst <= kTargetSeconds ? "" : ", over the target"));
  return incomplete ? 1 : 0;
}
