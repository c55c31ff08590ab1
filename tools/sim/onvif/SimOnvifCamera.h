#pragma once
// One simulated ONVIF camera: the device, media and PTZ services over HTTP
// on its own port, its own clock, PTZ state, request counters and the
// faults a test sets through the control endpoint (clock hours off, a time
// fault until the clock is set, slow or missing replies, a reboot).
//
// Threads: cpp-httplib's workers answer; the control thread changes faults
// and reads counters; a reboot runs on a thread of its own.  One mutex
// guards the state; waits (slow replies, the reboot's pause) end at once
// when the camera is destroyed.
#include <httplib.h>
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "OnvifAnswers.h"
#include "OnvifAuth.h"
#include "OnvifCameraConfig.h"
#include "PtzState.h"

class SimOnvifCamera {
 public:
  // A request body larger than this is refused unread.
  static constexpr size_t kMaxRequestBytes = 256 * 1024;

  SimOnvifCamera(OnvifCameraConfig config, std::string listenHost);
  ~SimOnvifCamera();
  SimOnvifCamera(const SimOnvifCamera&) = delete;
  SimOnvifCamera& operator=(const SimOnvifCamera&) = delete;

  // Listens on the config's port (0: any free one); false when it is taken.
  bool Start(std::string* error);
  // Where the RTSP server serves this camera's streams.
  void SetRtspPort(int port);
  int Port() const { return port_; }
  const OnvifCameraConfig& Config() const { return config_; }
  // The device service address as seen from `host` (an address of this machine).
  std::string DeviceUrl(const std::string& host) const;

  // Control: a body of the fault route (tools/sim/README-onvif.md); false with
  // *error for a member it does not know.
  bool SetFaults(const Json::Value& body, std::string* error);
  void ClearFaults();
  void Reboot(std::chrono::seconds downFor);
  Json::Value Counters() const;
  void ClearCounters();
  Json::Value PtzJson();
  // The current position, for the picture.
  PtzPosition Position();
  Json::Value Describe(const std::string& host) const;

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::string challenge;  // WWW-Authenticate with a 401
  };
  void Listen();
  void StopServer();
  void HandleSoap(const httplib::Request& request, httplib::Response& response);
  void HandleSnapshot(const httplib::Request& request, httplib::Response& response);
  Answer Authenticate(const std::string& operation, const onvif::XmlTree& tree, const std::string& authorization);
  // `localAddress`: the address of this machine the request came in on.
  Answer Dispatch(const std::string& operation, const onvif::XmlTree& tree, const onvif::XmlElement& request,
                  const std::string& localAddress);
  Answer SetClock(const onvif::XmlTree& tree, const onvif::XmlElement& request);
  Answer Ptz(const std::string& operation, const onvif::XmlTree& tree, const onvif::XmlElement& request);
  std::chrono::system_clock::time_point CameraNow() const;  // caller holds mutex_
  OnvifAddresses Addresses(const std::string& host) const;
  // Waits `delay` unless the camera ends or reboots first; false then.
  bool Pause(std::chrono::milliseconds delay);

  const OnvifCameraConfig config_;
  const std::string listenHost_;
  const DigestGate digest_;
  int port_ = 0;

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  bool ending_ = false;
  unsigned epoch_ = 0;  // bumped by a reboot, to end slow replies
  int rtspPort_ = 0;
  std::chrono::seconds clockOffset_{0};
  bool timeFaultUntilSet_ = false;
  int delayMs_ = 0;
  int dropLeft_ = -1;  // -1: none; 0: every reply until cleared; n: the next n
  bool down_ = false;
  PtzState ptz_;
  std::map<std::string, long> counters_;
  long total_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread serverThread_;
  std::thread rebootThread_;
};
