#pragma once
// Runs ravik-sim for a test or a benchmark: a world file of our own, free
// ports, a temporary state folder; waits for its ready line.  Also speaks
// plain HTTP to its loopback control endpoint.
#include <sys/types.h>

#include <string>
#include <thread>

namespace videolib_test {

class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // False (with *error) when the program did not get ready within 90 s.
  bool Start(const std::string& simPath, const std::string& worldJson, std::string* error);
  void Stop();
  std::string LinkServer() const { return "127.0.0.1:" + std::to_string(linkPort_); }
  int LinkPort() const { return linkPort_; }

  // method "GET", "POST", "DELETE"; returns the HTTP status (0: no answer) and the body.
  int Control(const std::string& method, const std::string& path, std::string* body = nullptr) const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::thread drain_;  // keeps reading the program's output so it never blocks on a full pipe
  std::string stateDir_;
  int linkPort_ = 0, controlPort_ = 0;
};

// A TCP port nobody listens on right now.
int FreePort();

}  // namespace videolib_test
