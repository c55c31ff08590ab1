#pragma once
// The cloud half of ravik-sim: the account service and update documents over
// HTTPS, installer files over plain HTTP, and the /control/cloud/... routes
// tests use to inject faults and edit the world.
//
// Threads: each server runs its own thread pool; Start and Stop are called
// by main's thread only.  Shared state lives in SimWorld and SimFaults, both
// internally locked.
#include <memory>
#include <string>
#include <thread>

#include "SimWorld.h"
#include "cloud/Certificates.h"
#include "cloud/Faults.h"

namespace httplib {
class Server;
class SSLServer;
}  // namespace httplib

class SimCloud {
 public:
  SimCloud(SimWorld& world, SimCertificates certificates);
  ~SimCloud();

  // Binds both listeners on listenHost and starts serving; false with *error
  // when a port cannot be bound.
  bool Start(const std::string& listenHost, int cloudPort, int downloadPort, std::string* error);
  void RegisterControlRoutes(httplib::Server& control);
  void Stop();

  int CloudPort() const { return cloudPort_; }
  int DownloadPort() const { return downloadPort_; }

 private:
  void InstallCloudRoutes();
  void InstallDownloadRoutes();

  SimWorld& world_;
  SimCertificates certificates_;
  SimFaults faults_;
  std::unique_ptr<httplib::SSLServer> cloud_;
  std::unique_ptr<httplib::Server> download_;
  std::thread cloudThread_;
  std::thread downloadThread_;
  int cloudPort_ = 0;
  int downloadPort_ = 0;
};
