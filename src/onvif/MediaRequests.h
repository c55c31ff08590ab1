#pragma once
// The media service's requests Ravik sends.  Pure; any thread.
#include <string_view>

#include "onvif/SoapRequest.h"

namespace onvif {

SoapRequest GetProfilesRequest();
// The RTSP address of a profile's stream, RTP over RTSP, unicast.
SoapRequest GetStreamUriRequest(std::string_view profileToken);
SoapRequest GetSnapshotUriRequest(std::string_view profileToken);

}  // namespace onvif
