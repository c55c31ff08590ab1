#pragma once
// What a WS-Discovery datagram says: the devices in a ProbeMatches answer,
// or the one device of a Hello or a Bye.  Each datagram is bounded (a real
// answer is one to three kilobytes).  Pure; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/XmlTree.h"

namespace onvif {

inline constexpr size_t kMaxDiscoveryDatagramBytes = 8192;
inline constexpr size_t kMaxDiscoveryDepth = 32;
inline constexpr size_t kMaxDiscoveryElements = 512;

enum class DiscoveryKind { kProbeMatches, kHello, kBye };

struct DiscoveredEndpoint {
  std::string endpointReference;     // the device's stable identity, e.g. "urn:uuid:..."
  std::vector<QualifiedName> types;  // prefixes resolved where the datagram declares them
  std::vector<std::string> xaddrs;   // service addresses, as sent
  std::vector<std::string> scopes;
};

struct DiscoveryAnswer {
  DiscoveryKind kind = DiscoveryKind::kProbeMatches;
  std::string relatesTo;  // the Probe's message id, for a ProbeMatches
  std::vector<DiscoveredEndpoint> endpoints;
};

// nullopt for anything that is not one of the three messages: oversize,
// malformed, a document type, another SOAP message (a Probe of another
// client).  An entry without an endpoint reference is left out.
std::optional<DiscoveryAnswer> ParseDiscoveryAnswer(std::string_view datagram);

}  // namespace onvif
