#pragma once
// The RTSP server behind the simulated ONVIF cameras: one process of
// tests/support/rtsp-test-server.py (GStreamer's RTSP server) for all of
// them, a main and a sub mount per camera.  Mounts are shared and built on
// the first viewer, so sixteen idle cameras cost nothing.  A PTZ camera's
// picture is cut from its scene at the window its position file names; the
// simulator rewrites those files as the cameras move.
//
// Threads: Start and Stop on one thread; WritePosition from any, one camera
// per thread at a time.
#include <sys/types.h>

#include <string>
#include <vector>

#include "OnvifCameraConfig.h"
#include "PtzState.h"

class OnvifStreamServer {
 public:
  ~OnvifStreamServer();
  // Starts the server for `cameras` on `port` (0: a free one) and waits
  // for it to serve (at most 20 s).  Position files go to `folder`.
  bool Start(const std::string& script, const std::vector<OnvifCameraConfig>& cameras, int port,
             const std::string& folder, std::string* error);
  void Stop();
  int Port() const { return port_; }
  // Tells the picture of camera `name` where it looks now.
  void WritePosition(const std::string& name, const PtzPosition& position) const;

 private:
  std::string PositionFile(const std::string& name) const;

  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string folder_;
};
