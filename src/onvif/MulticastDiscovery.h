#pragma once
// A WS-Discovery search on the local networks: a Probe for network video
// transmitters sent to the multicast group on every multicast-capable
// interface (IPv4, and IPv6 where the interface has it), answers collected
// for a bounded time and read by the discovery rules (DiscoveredCameraList),
// Hello and Bye heard while the search is open.
//
// Threads: asynchronous, never blocking; the object lives on the thread
// that made it, which runs a Qt event loop, and the callbacks run there.
// Deleting it ends the search without calling them.
#include <QObject>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "onvif/DiscoveredCameras.h"
#include "onvif/UnicastDiscovery.h"

namespace onvif {

inline constexpr std::chrono::milliseconds kSearchWindow{3000};

class MulticastDiscovery : public QObject {
 public:
  explicit MulticastDiscovery(QObject* parent = nullptr);
  ~MulticastDiscovery() override;

  // Called each time the list changes while the search is open (an answer,
  // a Hello, a Bye), with the whole list so far.
  void SetOnChange(std::function<void(const std::vector<DiscoveredCamera>&)> onChange);

  // Searches for `window`, then calls `done` once with the list.
  // `interfaceName` limits the search to one interface ("" for all); an
  // interface that does not exist, or no interface able to multicast, is
  // DiscoveryError::kSocket at once (from the event loop).  One search per
  // object at a time: starting again ends the one before without calling
  // its `done`.
  void Start(std::chrono::milliseconds window, std::function<void(DiscoveryResult)> done,
             const std::string& interfaceName = "");

 private:
  struct Search;
  void Finish(Search* search, DiscoveryError error);


  Search* search_ = nullptr;
  std::function<void(const std::vector<DiscoveredCamera>&)> onChange_;
};

}  // namespace onvif
