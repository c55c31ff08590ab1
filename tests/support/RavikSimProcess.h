#pragma once
// Runs a real ravik-sim for a test or a benchmark: free loopback ports, a
// private state folder, and a world file written by the caller; waits for its
// ready line.  The simulator's standard error goes to <state>/sim.log; its
// standard output is drained so it never blocks on a full pipe.
#include <json/json.h>
#include <sys/types.h>

#include <string>
#include <thread>

class SimProcess {
 public:
  // Starts ravik-sim (path from RAVIK_SIM_BIN) with world and waits for its
  // ready line.  On failure Running() is false and Error() says why.
  explicit SimProcess(const Json::Value& world);
  // Starts simPath with a world given as JSON text.
  SimProcess(const std::string& simPath, const std::string& worldJson);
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
  int LinkPort() const { return linkPort_; }
  std::string LinkServer() const { return "127.0.0.1:" + std::to_string(linkPort_); }

  // POSTs a JSON body to a control route; the reply body, or "" on failure.
  std::string Control(const std::string& path, const Json::Value& body = Json::Value(Json::objectValue)) const;
  Json::Value ControlGet(const std::string& path) const;
  // Any method ("GET", "POST", "DELETE") without a body; the HTTP status
  // (0: no answer) and, when asked, the reply body.
  int Request(const std::string& method, const std::string& path, std::string* body = nullptr) const;

  // Ends the simulator (SIGTERM, then SIGKILL after 30 s) and removes its state.
  void Stop();
  // After Stop: the simulator ended by itself on SIGTERM with status 0, i.e.
  // nothing it was serving held up its shutdown.
  bool EndedCleanly() const { return endedCleanly_; }

 private:
  void Launch(const std::string& simPath, const std::string& worldText);

  pid_t pid_ = -1;
  bool ready_ = false;
  bool endedCleanly_ = false;
  int out_ = -1;
  std::thread drain_;
  std::string error_;
  std::string stateDir_;
  int cloudPort_ = 0, downloadPort_ = 0, linkPort_ = 0, controlPort_ = 0;
};

// A world-file camera with a tiny, short video loop, so the simulator is ready
// quickly when a test needs the account side rather than the pictures.
Json::Value TinySimCamera(const std::string& uid, const std::string& name, const std::string& password,
                          int deviceType, int isShare = 0);

// A port nobody listens on right now (bound once, then released).
int UnusedLoopbackPort();
