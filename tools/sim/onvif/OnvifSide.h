#pragma once
// The ONVIF half of ravik-sim: every ONVIF camera of the world, the RTSP
// server for their streams, the discovery responder, the thread that keeps
// the PTZ pictures where the cameras look, and the /control/onvif routes
// (tools/sim/README-onvif.md).
#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OnvifCameraConfig.h"
#include "OnvifStreamServer.h"
#include "SimOnvifCamera.h"
#include "WsDiscoveryResponder.h"

class SimOnvifSide {
 public:
  // Starts the cameras, then (when asked) their streams and the responder.
  // `rtspScript`: the RTSP server program; `stateDir`: where the position
  // files go.  Null with *error when a port is taken or the server fails.
  static std::unique_ptr<SimOnvifSide> Start(const OnvifSettings& settings, const std::string& rtspScript,
                                             const std::string& stateDir, std::string* error);
  ~SimOnvifSide();
  void RegisterControlRoutes(httplib::Server& control);
  // One line per camera and listener, for the simulator's start-up report.
  std::vector<std::string> Summary() const;

 private:
  SimOnvifSide() = default;
  void FollowPositions();
  SimOnvifCamera* Find(const std::string& name) const;
  std::string Host() const;

  OnvifSettings settings_;
  std::vector<std::unique_ptr<SimOnvifCamera>> cameras_;
  OnvifStreamServer streams_;
  bool streaming_ = false;
  WsDiscoveryResponder discovery_;
  bool discovering_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;  // guarded by mutex_
  std::thread follower_;
};
