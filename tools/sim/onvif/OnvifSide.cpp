/*
 * Builds and tears down the ONVIF side. Start starts each camera's HTTP service, then, only when
 * there is at least one camera, the shared RTSP server and the discovery responder. Last it starts
 * a thread that copies changed PTZ positions into the stream server's position files. The
 * destructor stops that thread first, so it no longer touches cameras_ or streams_ while they are
 * destroyed. Host, Find and Summary serve the control routes and the start-up report.
 */
#include "OnvifSide.h"

#include <map>

namespace {
// The follower's polling period; a changed position reaches its file within about this long.
constexpr auto kPositionPeriod = std::chrono::milliseconds(100);
}  // namespace

std::unique_ptr<SimOnvifSide> SimOnvifSide::Start(const OnvifSettings& settings, const std::string& rtspScript,
                                                  const std::string& stateDir, std::string* error) {
  std::unique_ptr<SimOnvifSide> side(new SimOnvifSide());
  side->settings_ = settings;
  int index = 0;
  for (OnvifCameraConfig config : settings.cameras) {
    // index counts every camera, including those with their own port. With basePort 8000, the
    // third camera gets 8002 unless it names a port.
    if (config.port == 0 && settings.basePort != 0) config.port = settings.basePort + index;
    ++index;
    auto camera = std::make_unique<SimOnvifCamera>(config, settings.listenHost);
    // Any camera failing makes the whole Start fail. Returning null destroys `side`, and its
    // destructor runs over the partly built state.
    if (!camera->Start(error)) return nullptr;
    side->cameras_.push_back(std::move(camera));
  }
  // With no cameras, neither the RTSP server nor discovery starts, whatever the settings ask.
  if (side->cameras_.empty()) return side;
  if (settings.streams) {
    if (!side->streams_.Start(rtspScript, settings.cameras, settings.rtspPort, stateDir + "/onvif-ptz", error)) {
      return nullptr;
    }
    side->streaming_ = true;
  }
  // Also runs when streams are off; the never-started server's port is then 0.
  for (auto& camera : side->cameras_) camera->SetRtspPort(side->streams_.Port());
  if (settings.discoveryPort >= 0 || settings.multicast) {
    std::vector<DiscoveredSimCamera> found;
    for (const auto& camera : side->cameras_) {
      found.push_back({EndpointOf(camera->Config().name), camera->Config().name, camera->Config().maker,
                       camera->Config().model, camera->Port()});
    }
    // A discoveryPort of -1 with multicast on becomes 0, so the unicast listener takes a free
    // port.
    if (!side->discovery_.Start(found, settings.listenHost, std::max(settings.discoveryPort, 0), settings.multicast,
                                error)) {
      return nullptr;
    }
    side->discovering_ = true;
  }
  // The raw pointer stays valid because the destructor joins this thread before any member is
  // destroyed.
  if (side->streaming_) side->follower_ = std::thread([raw = side.get()] { raw->FollowPositions(); });
  return side;
}

SimOnvifSide::~SimOnvifSide() {
  {
    // ending_ is set under the mutex so the wait's predicate cannot miss it between checking and
    // sleeping.
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (follower_.joinable()) follower_.join();
  discovery_.Stop();
  cameras_.clear();
  streams_.Stop();
}

void SimOnvifSide::FollowPositions() {
  // Holds the last position written per camera, so a file is rewritten only on change. The first
  // pass writes every PTZ camera's file. A tuple is used because it can be compared with ==.
  std::map<std::string, std::tuple<double, double, double>> written;
  std::unique_lock lock(mutex_);
  // The predicate returns true as soon as ending_ is set, which ends the loop. Each 100 ms timeout
  // with ending_ still false runs one pass.
  while (!wake_.wait_for(lock, kPositionPeriod, [this] { return ending_; })) {
    // The lock is dropped during the pass, so the destructor can set ending_ without waiting on
    // camera calls and file writes. cameras_ is only changed before this thread starts and after
    // it is joined.
    lock.unlock();
    for (const auto& camera : cameras_) {
      if (!camera->Config().ptz) continue;
      const PtzPosition now = camera->Position();
      auto key = std::make_tuple(now.pan, now.tilt, now.zoom);
      auto it = written.find(camera->Config().name);
      if (it != written.end() && it->second == key) continue;
      streams_.WritePosition(camera->Config().name, now);
      written[camera->Config().name] = key;
    }
    lock.lock();
  }
}

std::string SimOnvifSide::Host() const {
  // A wildcard listen address cannot be put in a URL, so loopback is reported instead.
  return settings_.listenHost == "0.0.0.0" ? "127.0.0.1" : settings_.listenHost;
}

SimOnvifCamera* SimOnvifSide::Find(const std::string& name) const {
  for (const auto& camera : cameras_) {
    if (camera->Config().name == name) return camera.get();
  }
  return nullptr;
}

std::vector<std::string> SimOnvifSide::Summary() const {
  std::vector<std::string> lines;
  for (const auto& camera : cameras_) {
    lines.push_back("onvif camera " + camera->Config().name + " " + camera->DeviceUrl(Host()) + " user " +
                    camera->Config().user + (camera->Config().ptz ? " (PTZ)" : ""));
  }
  if (streaming_) lines.push_back("onvif rtsp " + std::to_string(streams_.Port()));
  if (discovering_) {
    lines.push_back("onvif discovery " + std::to_string(discovery_.Port()) +
                    (settings_.multicast ? " (multicast)" : " (unicast)"));
  }
  return lines;
}
