#pragma once
// The camera half of ravik-sim: every camera of the world file behind one
// link server port, plus control routes for tests (tools/sim/README-cameras.md).
#include <httplib.h>
#include <json/json.h>

#include <memory>
#include <string>

class SimCameraSideImpl;

class SimCameraSide {
 public:
  // Encodes the video loops, loads or makes every camera's TLS identity in
  // stateDir (empty: identities in memory only), then listens on linkPort
  // (0: any free port).  Null with *error set when the world has no usable
  // camera data, an identity cannot be kept or the port is taken.
  static std::unique_ptr<SimCameraSide> Start(const Json::Value& world, int linkPort,
                                              const std::string& stateDir, std::string* error);
  // Adds the /control/camera/... routes; the server must outlive this object's use of it.
  void RegisterControlRoutes(httplib::Server& control);
  int LinkPort() const;
  ~SimCameraSide();

 private:
  SimCameraSide();
  std::unique_ptr<SimCameraSideImpl> impl_;
};
