#pragma once
// Runs a real ravik-sim for a test program: free loopback ports, a private
// state folder, and a world file written by the test.  The simulator's
// standard error goes to <state>/sim.log.
#include <json/json.h>
#include <sys/types.h>

#include <string>

class SimProcess {
 public:
  // Starts ravik-sim (path from RAVIK_SIM_BIN) with world and waits for its
  // ready line.  On failure Running() is false and Error() says why.
  explicit SimProcess(const Json::Value& world);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Running() const { return pid_ > 0 && ready_; }
  const std::string& Error() const { return error_; }
  const std::string& StateDir() const { return stateDir_; }
  std::string CaFile() const { return stateDir_ + "/ca.pem"; }
  int CloudPort() const { return cloudPort_; }
  int DownloadPort() const { return downloadPort_; }
  int ControlPort() const { return controlPort_; }

  // POSTs a JSON body to a control route; the reply body, or "" on failure.
  std::string Control(const std::string& path, const Json::Value& body = Json::Value(Json::objectValue)) const;
  Json::Value ControlGet(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string error_;
  std::string stateDir_;
  int cloudPort_ = 0, downloadPort_ = 0, linkPort_ = 0, controlPort_ = 0;
};

// A port nobody listens on right now (bound once, then released).
int UnusedLoopbackPort();
