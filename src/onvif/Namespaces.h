#pragma once
// The XML namespaces Ravik speaks with ONVIF cameras.  Replies are matched by
// these URIs, never by the prefix a camera happens to choose.
#include <string_view>

namespace onvif::ns {

inline constexpr std::string_view kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
// Some older cameras still answer in SOAP 1.1.
inline constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kXml = "http://www.w3.org/XML/1998/namespace";

inline constexpr std::string_view kDevice = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr std::string_view kMedia = "http://www.onvif.org/ver10/media/wsdl";
inline constexpr std::string_view kMedia2 = "http://www.onvif.org/ver20/media/wsdl";
inline constexpr std::string_view kPtz = "http://www.onvif.org/ver20/ptz/wsdl";
inline constexpr std::string_view kEvents = "http://www.onvif.org/ver10/events/wsdl";
inline constexpr std::string_view kImaging = "http://www.onvif.org/ver20/imaging/wsdl";
inline constexpr std::string_view kSchema = "http://www.onvif.org/ver10/schema";
inline constexpr std::string_view kError = "http://www.onvif.org/ver10/error";
inline constexpr std::string_view kNetwork = "http://www.onvif.org/ver10/network/wsdl";

// WS-BaseNotification, for the event service's subscriptions.
inline constexpr std::string_view kNotification = "http://docs.oasis-open.org/wsn/b-2";

inline constexpr std::string_view kSecurity =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr std::string_view kSecurityUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
inline constexpr std::string_view kPasswordDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
inline constexpr std::string_view kBase64EncodingType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";

// WS-Discovery as cameras use it (the 2005 draft), and the later OASIS
// version that a few newer devices answer in.
inline constexpr std::string_view kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
inline constexpr std::string_view kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr std::string_view kDiscovery11 = "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01";
inline constexpr std::string_view kAddressing10 = "http://www.w3.org/2005/08/addressing";

}  // namespace onvif::ns
