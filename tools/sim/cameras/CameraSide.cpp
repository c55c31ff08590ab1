/*
 * Builds the simulator's camera side in one pass. Start reads the camera configs, has the loop
 * store prepare every HD and SD loop in one call, fetches each camera's pair of loops, attaches
 * its TLS identity, and only then opens the link server over the finished camera map. Any failure
 * returns null with *error set, and the partly built object is destroyed on the way out.
 */
#include "CameraSide.h"

#include <chrono>
#include <map>

#include "SimCameraSideImpl.h"
#include "util/Log.h"

SimCameraSide::SimCameraSide() : impl_(std::make_unique<SimCameraSideImpl>()) {}

SimCameraSide::~SimCameraSide() {
  // Start can fail after the server object exists, so the destructor stops it whenever it exists,
  // including on that failure path.
  if (impl_->server) impl_->server->Stop();
}

// Zero until Start has created the server.
int SimCameraSide::LinkPort() const { return impl_->server ? impl_->server->Port() : 0; }

std::unique_ptr<SimCameraSide> SimCameraSide::Start(const Json::Value& world, int linkPort,
                                                    const std::string& stateDir,
                                                    std::string* error) {
  if (linkPort < 0 || linkPort > 65535) {
    *error = "link port outside 0..65535";
    return nullptr;
  }
  std::vector<std::string> warnings;
  std::vector<SimCameraConfig> configs = ReadSimCameraConfigs(world, &warnings);
  for (const std::string& w : warnings) WriteLog("sim cameras: %s", w.c_str());

  std::unique_ptr<SimCameraSide> side(new SimCameraSide());
  auto started = std::chrono::steady_clock::now();
  std::vector<SimLoopSettings> wanted;
  for (const SimCameraConfig& cfg : configs) {
    // Two settings per camera, HD then SD, all collected first so that one Prepare call handles
    // every loop.
    wanted.push_back({cfg.hdWidth, cfg.hdHeight, cfg.fps, cfg.hdKbps, cfg.loopSeconds});
    wanted.push_back({cfg.sdWidth, cfg.sdHeight, cfg.fps, cfg.sdKbps, cfg.loopSeconds});
  }
  if (!side->impl_->loops.Prepare(wanted, error)) {
    *error = "cannot prepare the cameras' video: " + *error;
    return nullptr;
  }
  for (SimCameraConfig& cfg : configs) {
    std::string why;
    auto hd = side->impl_->loops.Get(
        {cfg.hdWidth, cfg.hdHeight, cfg.fps, cfg.hdKbps, cfg.loopSeconds}, &why);
    // SD is looked up only when HD succeeded, so why describes the first failure.
    auto sd = hd ? side->impl_->loops.Get(
                       {cfg.sdWidth, cfg.sdHeight, cfg.fps, cfg.sdKbps, cfg.loopSeconds}, &why)
                 : nullptr;
    if (!hd || !sd) {
      *error = "camera " + cfg.uid + ": cannot prepare its video: " + why;
      return nullptr;
    }
    // Copied because cfg is moved into the camera below, after which cfg.uid cannot be read.
    std::string uid = cfg.uid;
    auto identity = LoadOrMakeCameraIdentity(stateDir, uid, &why);
    if (!identity) {
      *error = why;
      return nullptr;
    }
    auto camera = std::make_shared<SimCamera>(std::move(cfg), hd, sd);
    camera->SetIdentity(std::move(identity), stateDir);
    // Keys are unique because ReadSimCameraConfigs keeps each UID once.
    side->impl_->cameras[uid] = std::move(camera);
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  started).count();
  WriteLog("sim cameras: %zu cameras ready, video prepared in %lld ms",
           side->impl_->cameras.size(), static_cast<long long>(ms));

  side->impl_->server = std::make_unique<SimLinkServer>(side->impl_->cameras);
  // A taken port fails only here, after all the video work; returning null destroys side, whose
  // destructor stops the server.
  if (!side->impl_->server->Start("127.0.0.1", uint16_t(linkPort), error)) return nullptr;
  return side;
}
