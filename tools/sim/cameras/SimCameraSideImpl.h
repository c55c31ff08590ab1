#pragma once
// What SimCameraSide owns: the shared video loops, the cameras by UID and the
// link server.  The camera map is filled before the server starts and never
// changes afterwards, so readers need no lock.
#include <map>
#include <memory>
#include <string>

#include "SimCamera.h"
#include "SimLinkServer.h"
#include "SimVideoLoop.h"

class SimCameraSideImpl {
 public:
  SimVideoLoopCache loops;
  std::map<std::string, std::shared_ptr<SimCamera>> cameras;
  std::unique_ptr<SimLinkServer> server;
};
