#pragma once
// The device service's requests Ravik sends.  Pure; any thread.
#include <chrono>

#include "onvif/SoapRequest.h"

namespace onvif {

// Answered without credentials by every camera: the clock it signs with.
SoapRequest GetSystemDateAndTimeRequest();
SoapRequest GetDeviceInformationRequest();
// All categories: the older way to learn the service addresses.
SoapRequest GetCapabilitiesRequest();
SoapRequest GetServicesRequest();
// Sets the camera's clock by hand to `utc`, with no time zone change.
SoapRequest SetSystemDateAndTimeRequest(std::chrono::system_clock::time_point utc);

}  // namespace onvif
