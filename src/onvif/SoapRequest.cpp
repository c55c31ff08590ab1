/*
 * Builds the outgoing side of an exchange. The service's namespace and the operation name give the
 * SOAP action and the expected answer element's name. Wrap is the building block for request
 * bodies. BuildEnvelope puts a body into a SOAP 1.2 envelope that declares every prefix the bodies
 * may use, with an optional header carrying the security token and the addressing elements.
 */
#include "onvif/SoapRequest.h"

#include "onvif/Namespaces.h"
#include "onvif/XmlEscape.h"

namespace onvif {

std::string_view ServiceNamespace(OnvifService service) {
  switch (service) {
    case OnvifService::kDevice:
      return ns::kDevice;
    case OnvifService::kMedia:
      return ns::kMedia;
    case OnvifService::kPtz:
      return ns::kPtz;
    case OnvifService::kEvents:
      return ns::kEvents;
  }
  // Reached only for a value outside the enumerators.
  return ns::kDevice;
}

std::string SoapAction(const SoapRequest& request) {
  if (!request.action.empty()) return request.action;
  // Example: service kPtz and name "Stop" give the PTZ namespace followed by "/Stop".
  return std::string(ServiceNamespace(request.service)) + "/" + request.name;
}

std::string ResponseName(const SoapRequest& request) { return request.name + "Response"; }

std::string Wrap(std::string_view tag, std::string_view inner) {
  std::string text = "<";
  text += tag;
  // An empty inner part gives "<tag/>".
  if (inner.empty()) return text + "/>";
  text += ">";
  text += inner;
  text += "</";
  text += tag;
  text += ">";
  return text;
}

std::string BuildEnvelope(const SoapRequest& request, const UsernameToken* token) {
  std::string envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<s:Envelope xmlns:s=\"";
  envelope += ns::kSoap12;
  envelope += "\" xmlns:tds=\"";
  envelope += ns::kDevice;
  envelope += "\" xmlns:trt=\"";
  envelope += ns::kMedia;
  envelope += "\" xmlns:tptz=\"";
  envelope += ns::kPtz;
  envelope += "\" xmlns:tev=\"";
  envelope += ns::kEvents;
  envelope += "\" xmlns:wsnt=\"";
  envelope += ns::kNotification;
  envelope += "\" xmlns:wsa=\"";
  envelope += ns::kAddressing10;
  envelope += "\" xmlns:tt=\"";
  envelope += ns::kSchema;
  envelope += "\">";
  // A header is written only when there is something to put in it; a plain unsigned request has
  // none.
  if (token || !request.to.empty()) {
    envelope += "<s:Header>";
    if (token) envelope += SecurityHeader(*token);
    if (!request.to.empty()) {
      // Action and To are text, so they are escaped. The body below is inserted as it is, because
      // it is already XML.
      envelope += Wrap("wsa:Action", EscapeXml(SoapAction(request)));
      envelope += Wrap("wsa:To", EscapeXml(request.to));
    }
    envelope += "</s:Header>";
  }
  envelope += "<s:Body>";
  envelope += request.body;
  envelope += "</s:Body></s:Envelope>";
  return envelope;
}

}  // namespace onvif
