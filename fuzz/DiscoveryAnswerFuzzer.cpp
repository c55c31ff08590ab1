// libFuzzer harness for WS-Discovery datagrams: the answer reader and the
// rules that make the search's list of them, from an IPv4 and an IPv6
// sender.  Every camera listed has a reachable address, and the list never
// grows past its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "onvif/DiscoveredCameras.h"
#include "onvif/DiscoveryAnswer.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  const auto answer = onvif::ParseDiscoveryAnswer(datagram);
  if (!answer) return 0;
  for (const onvif::DiscoveredEndpoint& endpoint : answer->endpoints) Check(!endpoint.endpointReference.empty());
  for (const char* sender : {"10.0.0.5", "fd00::5"}) {
    onvif::DiscoveredCameraList list;
    list.Apply(*answer, sender);
    list.Apply(*answer, sender);
    Check(list.cameras().size() <= answer->endpoints.size());
    for (const onvif::DiscoveredCamera& camera : list.cameras()) {
      Check(camera.deviceServiceUrl.rfind("http", 0) == 0);
      for (const std::string* text : {&camera.maker, &camera.model, &camera.name}) {
        for (char c : *text) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
      }
    }
  }
  return 0;
}
