#pragma once
// A small moving ONVIF camera on a loopback port for the controls' tests:
// device, media and PTZ services, its own clock (hours off if asked, set by
// SetSystemDateAndTime), the signed header checked with the test's own
// arithmetic, presets kept by token, and the order of the PTZ requests it
// accepted.  A delay for one operation's answer lets a test hold a move in
// flight.
//
// Threads: the server runs on its own thread; the setters and readers may be
// used from the test's thread at any time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace onvifcam_test {

struct PtzCameraOptions {
  std::chrono::seconds clockOffset{0};  // camera minus real time
  std::string username = "admin";
  std::string password = "secret";
  bool mainHasPtz = true;
};

class PtzCamera {
 public:
  explicit PtzCamera(PtzCameraOptions options);
  ~PtzCamera();

  std::string DeviceUrl() const;
  // The answer to `operation` waits this long (0: none).
  void DelayAnswers(const std::string& operation, std::chrono::milliseconds delay);

  // Accepted PTZ requests by operation name, in the order they came.
  std::vector<std::string> PtzLog() const;
  int Count(const std::string& operation) const;
  std::map<std::string, std::string> Presets() const;  // token -> name
  std::string LastPresetGoneTo() const;
  std::chrono::seconds ClockOffset() const { return std::chrono::seconds(offsetSeconds_.load()); }
  std::string LastMoveTimeout() const;
  int refusedRequests() const { return refused_; }

 private:
  struct Answer {
    int status = 200;
    std::string body;
  };
  Answer Handle(const std::string& body);
  bool TokenValid(const std::string& body) const;
  std::string Respond(const std::string& operation, const std::string& body);
  std::chrono::system_clock::time_point CameraNow() const;
  std::string BaseUrl() const;

  PtzCameraOptions options_;
  std::atomic<long long> offsetSeconds_;
  std::atomic<int> refused_{0};
  mutable std::mutex stateMutex_;
  std::vector<std::string> ptzLog_;
  std::map<std::string, std::string> presets_;
  std::map<std::string, std::chrono::milliseconds> delays_;
  std::string lastGoneTo_;
  std::string lastMoveTimeout_;
  int nextPreset_ = 1;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
};

}  // namespace onvifcam_test
