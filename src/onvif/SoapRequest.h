#pragma once
// A request to a camera's ONVIF service, and the envelope that carries it.
// Pure; any thread.
#include <string>
#include <string_view>

#include "onvif/UsernameToken.h"

namespace onvif {

// Which of the camera's service addresses a request goes to.
enum class OnvifService { kDevice, kMedia, kPtz, kEvents };

struct SoapRequest {
  SoapRequest() = default;
  SoapRequest(OnvifService service, std::string name, std::string body, std::string to = {}, std::string action = {})
      : service(service), name(std::move(name)), body(std::move(body)), to(std::move(to)), action(std::move(action)) {}

  OnvifService service = OnvifService::kDevice;
  std::string name;  // the operation, e.g. "GetProfiles"
  std::string body;  // the request element, prefixes declared by the envelope
  // A request to a subscription goes to the address the camera gave for it,
  // not to a service, and names its action and address in the envelope's
  // addressing header, as the event service expects.  "" otherwise.
  std::string to;
  std::string action;  // "" for the service's namespace and the operation
};

// The namespace of a service's operations and answers.
std::string_view ServiceNamespace(OnvifService service);
// The SOAP 1.2 action, for the "action" parameter of the Content-Type.
std::string SoapAction(const SoapRequest& request);
// The local name of the answer element ("GetProfilesResponse").
std::string ResponseName(const SoapRequest& request);

// `<tag>inner</tag>`, or `<tag/>` for an empty inner part: the bodies'
// building block.  `inner` is XML already; text goes through EscapeXml.
std::string Wrap(std::string_view tag, std::string_view inner);

// The whole SOAP 1.2 envelope; signed when `token` is given.  The envelope
// declares the prefixes the bodies use: tds, trt, tptz, tev, wsnt and tt;
// a request with `to` carries the addressing header (wsa:Action, wsa:To).
std::string BuildEnvelope(const SoapRequest& request, const UsernameToken* token);

}  // namespace onvif
