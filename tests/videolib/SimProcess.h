#pragma once
// The ravik-sim launcher in the start/stop form the video tests and the
// benchmarks use; the process handling itself is the shared one.
#include <memory>
#include <string>

#include "support/RavikSimProcess.h"

namespace videolib_test {

class SimProcess {
 public:
  SimProcess() = default;
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // False (with *error) when the program did not get ready.
  bool Start(const std::string& simPath, const std::string& worldJson, std::string* error);
  void Stop() { sim_.reset(); }
  std::string LinkServer() const { return sim_ ? sim_->LinkServer() : std::string(); }
  int LinkPort() const { return sim_ ? sim_->LinkPort() : 0; }

  // method "GET", "POST", "DELETE"; returns the HTTP status (0: no answer) and the body.
  int Control(const std::string& method, const std::string& path, std::string* body = nullptr) const {
    return sim_ ? sim_->Request(method, path, body) : 0;
  }

 private:
  std::unique_ptr<::SimProcess> sim_;
};

// A TCP port nobody listens on right now.
inline int FreePort() { return UnusedLoopbackPort(); }

}  // namespace videolib_test
