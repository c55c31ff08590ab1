#pragma once
// The WS-Discovery Probe that asks every ONVIF camera listening to answer.
// Pure apart from the random message id; any thread.
#include <string>
#include <string_view>

namespace onvif {

// A fresh message id ("uuid:..."): answers name it in their RelatesTo.
std::string NewDiscoveryMessageId();
// A Probe for network video transmitters, one datagram.
std::string BuildProbe(std::string_view messageId);

}  // namespace onvif
