#pragma once
// The WS-Discovery side of the simulated ONVIF cameras: one UDP socket
// answers a Probe (for network video transmitters, or for anything) with
// one ProbeMatch per camera, each with its own endpoint reference and its
// device service address.  With multicast on it also listens on
// 239.255.255.250:3702 and says Hello at start and Bye at stop; that is only
// ever switched on inside a test's private network namespace.
//
// Threads: a thread of its own reads the socket; Stop (or the destructor)
// ends it within a fifth of a second.
#include <netinet/in.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct DiscoveredSimCamera {
  std::string endpoint;  // "urn:uuid:..."
  std::string name;
  std::string maker;
  std::string model;
  int port = 0;  // its device service's HTTP port
};

// The endpoint reference of a camera: the same name gives the same UUID in
// every run, as a real camera keeps its own.
std::string EndpointOf(const std::string& cameraName);

class WsDiscoveryResponder {
 public:
  ~WsDiscoveryResponder();
  // `listenHost`: the cameras' HTTP address ("0.0.0.0": each answer names
  // the address the asker reaches).  `port` 0 takes a free one; multicast
  // needs 3702 (it is taken then whatever `port` says).
  bool Start(std::vector<DiscoveredSimCamera> cameras, const std::string& listenHost, int port, bool multicast,
             std::string* error);
  void Stop();
  int Port() const { return port_; }
  long ProbesAnswered() const { return answered_; }

 private:
  void Run();
  void Answer(const std::string& datagram, const sockaddr_in& from);
  void Announce(bool hello);
  std::string HostToward(const sockaddr_in& peer) const;

  std::vector<DiscoveredSimCamera> cameras_;
  std::string listenHost_;
  bool multicast_ = false;
  int socket_ = -1;
  int port_ = 0;
  unsigned messageNumber_ = 0;  // the reading thread's only, after Start
  std::atomic<bool> stopping_{false};
  std::atomic<long> answered_{0};
  std::thread thread_;
};
