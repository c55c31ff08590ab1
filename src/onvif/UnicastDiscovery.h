#pragma once
// A WS-Discovery Probe sent to one typed address, for a camera on another
// subnet that multicast cannot reach: the answers are collected for a
// bounded time and read by the discovery rules (DiscoveredCameraList).
//
// Threads: asynchronous, never blocking (a host name is looked up by
// QHostInfo's own thread); the object lives on the thread that made it,
// which runs a Qt event loop, and `done` runs there.  Deleting it ends the
// search without calling `done`.
#include <QHostAddress>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/DiscoveredCameras.h"

class QUdpSocket;
class QTimer;

namespace onvif {

inline constexpr uint16_t kDiscoveryPort = 3702;
// Datagrams read in one search at most; a flood beyond is dropped unread.
inline constexpr int kMaxDiscoveryDatagrams = 1024;

struct DiscoveryTarget {
  std::string host;  // a name, an IPv4 address or an IPv6 address without brackets
  uint16_t port = kDiscoveryPort;
};

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address;
// nullopt for an empty host or a port outside 1..65535.
std::optional<DiscoveryTarget> ParseDiscoveryTarget(std::string_view typed);

enum class DiscoveryError { kNone, kBadAddress, kNameNotFound, kSocket };

struct DiscoveryResult {
  DiscoveryError error = DiscoveryError::kNone;
  std::vector<DiscoveredCamera> cameras;
};

class UnicastDiscovery : public QObject {
 public:
  explicit UnicastDiscovery(QObject* parent = nullptr);

  // Probes `typed` and calls `done` once, `window` after the Probe went out
  // (or at once on an error; a host name not found within 10 s is an
  // error).  One search per object at a time.
  void Start(std::string_view typed, std::chrono::milliseconds window, std::function<void(DiscoveryResult)> done);

 private:
  void SendTo(const QHostAddress& address);
  void ReadDatagrams();
  void Finish(DiscoveryError error);

  DiscoveryTarget target_;
  QHostAddress address_;
  std::chrono::milliseconds window_{};
  std::string messageId_;
  QUdpSocket* socket_ = nullptr;
  QTimer* repeat_ = nullptr;
  QTimer* end_ = nullptr;
  int datagrams_ = 0;
  DiscoveredCameraList cameras_;
  std::function<void(DiscoveryResult)> done_;
};

}  // namespace onvif
