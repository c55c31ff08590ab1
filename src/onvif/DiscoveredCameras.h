#pragma once
// From discovery answers to the cameras a search lists: which answers are
// cameras, where each is reached, what its scopes say, and one entry per
// device however often it answers.  Pure; any thread, one list per search.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/DiscoveryAnswer.h"

namespace onvif {

// A hostile network could answer without end; a search keeps this many.
inline constexpr size_t kMaxDiscoveredCameras = 256;

struct DiscoveredCamera {
  std::string endpointReference;
  std::string deviceServiceUrl;  // reachable from here (ReachableDeviceUrl)
  std::string senderAddress;
  std::string maker;  // from the scopes; "" when a camera names none
  std::string model;
  std::string name;
};

struct CameraScopes {
  std::string maker;
  std::string model;
  std::string name;
};

// maker, model and name from the onvif://www.onvif.org/{mfr,manufacturer},
// {hardware,model} and name scopes, URL-decoded, control characters dropped.
CameraScopes ReadCameraScopes(const std::vector<std::string>& scopes);

// A network video transmitter by its declared type.
bool IsVideoTransmitter(const DiscoveredEndpoint& endpoint);

// The device-service address to use for an answer that came from
// `senderAddress` (an IP address as text).  An address naming the sender is
// taken as it is; otherwise the first http(s) address is kept with its host
// replaced by the sender, because a camera that reports 0.0.0.0, or the
// address of another of its interfaces, is surely reachable where its
// answer came from.  "" when no address is http(s): not a device service.
// A sender that is no IP address changes nothing.
std::string ReachableDeviceUrl(const std::vector<std::string>& xaddrs, std::string_view senderAddress);

// The camera an endpoint of a ProbeMatches or Hello describes, or nullopt
// when it is not a camera (no video-transmitter type, or no device-service
// address: a printer, a computer).
std::optional<DiscoveredCamera> CameraFromEndpoint(const DiscoveredEndpoint& endpoint, std::string_view senderAddress);

// The cameras of one search, one per endpoint reference, in order of first
// answer.  A later answer of a known camera replaces its entry; a Bye removes it.
class DiscoveredCameraList {
 public:
  // Applies one datagram from `senderAddress`; true when the list changed.
  bool Apply(const DiscoveryAnswer& answer, std::string_view senderAddress);
  const std::vector<DiscoveredCamera>& cameras() const { return cameras_; }

 private:
  bool Add(DiscoveredCamera camera);
  bool Remove(std::string_view endpointReference);

  std::vector<DiscoveredCamera> cameras_;
};

}  // namespace onvif
