/*
 * Builds the media service's SOAP requests. Media wraps an optional inner body in the trt: element
 * named after the operation, and a profile token is escaped before it enters the XML.
 */
#include "onvif/MediaRequests.h"

#include <string>

#include "onvif/XmlEscape.h"

namespace onvif {
namespace {

SoapRequest Media(std::string name, std::string_view inner = {}) {
  // The body is built from `name` before `name` is moved into the request.
  std::string body = Wrap("trt:" + name, inner);
  return {OnvifService::kMedia, std::move(name), std::move(body)};
}

std::string ProfileToken(std::string_view token) { return Wrap("trt:ProfileToken", EscapeXml(token)); }

}  // namespace

SoapRequest GetProfilesRequest() { return Media("GetProfiles"); }

SoapRequest GetStreamUriRequest(std::string_view profileToken) {
  return Media("GetStreamUri",
               "<trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
               "<tt:Transport><tt:Protocol>RTSP</tt:Protocol></tt:Transport></trt:StreamSetup>" +
                   ProfileToken(profileToken));
}

SoapRequest GetSnapshotUriRequest(std::string_view profileToken) {
  return Media("GetSnapshotUri", ProfileToken(profileToken));
}

}  // namespace onvif
