/*
 * Builds the SOAP XML text of a simulated ONVIF camera by plain string concatenation, with no XML
 * library. Tag wraps already-formed content in an element, and the private helpers build repeated
 * blocks from it: a media profile, the PTZ configuration and a service entry. Each public Answer
 * function returns only a body element, while SoapFault wraps its fault in SoapEnvelope itself.
 * Text from the camera configuration, preset data, addresses or a fault reason passes through
 * EscapeXml; fixed literals, numbers, element names and tokens go in as they are.
 */
#include "OnvifAnswers.h"

#include <cstdio>

#include "onvif/UsernameToken.h"
#include "onvif/UtcFields.h"
#include "onvif/XmlEscape.h"

namespace {

using onvif::EscapeXml;

// Inserts name and inner verbatim, without escaping: Tag("tt:Hour", "7") gives
// "<tt:Hour>7</tt:Hour>". Callers must escape any free text in inner first, which is why nested
// Tag calls are safe to combine but raw values are not.
std::string Tag(const std::string& name, const std::string& inner) {
  return "<" + name + ">" + inner + "</" + name + ">";
}

// Fixed four decimals, so 0.5 becomes "0.5000" and -1 becomes "-1.0000"; snprintf truncates to the
// 32-byte buffer for very large values instead of writing past it.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Time comes before Date, and each field is written as a plain integer without zero padding, so
// minute 5 appears as "5", not "05".
std::string DateTime(const onvif::UtcFields& t) {
  return Tag("tt:Time", Tag("tt:Hour", std::to_string(t.hour)) + Tag("tt:Minute", std::to_string(t.minute)) +
                            Tag("tt:Second", std::to_string(t.second))) +
         Tag("tt:Date", Tag("tt:Year", std::to_string(t.year)) + Tag("tt:Month", std::to_string(t.month)) +
                            Tag("tt:Day", std::to_string(t.day)));
}

std::string Resolution(int width, int height) {
  return Tag("tt:Resolution", Tag("tt:Width", std::to_string(width)) + Tag("tt:Height", std::to_string(height)));
}

// The two velocity spaces are named by the PTZ configuration and node answers; the two position
// spaces label the coordinates in the status answer.
const char kPanTiltSpace[] = "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace";
const char kZoomSpace[] = "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace";
const char kPanTiltPositionSpace[] = "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace";
const char kZoomPositionSpace[] = "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace";

// The element name is a parameter so the same configuration serves as tt:PTZConfiguration inside a
// profile and as tptz:PTZConfiguration in the PTZ service answer. Its NodeToken "node0" matches
// the node PtzNodesAnswer describes, and its token "ptz0" is identical in both places.
std::string PtzConfiguration(const std::string& element) {
  return "<" + element + " token=\"ptz0\">" + Tag("tt:Name", "PTZ") + Tag("tt:UseCount", "2") +
         Tag("tt:NodeToken", "node0") + Tag("tt:DefaultContinuousPanTiltVelocitySpace", kPanTiltSpace) +
         Tag("tt:DefaultContinuousZoomVelocitySpace", kZoomSpace) + Tag("tt:DefaultPTZTimeout", "PT5S") + "</" +
         element + ">";
}

// The video source block always reports the main resolution as its bounds, even in the "sub"
// profile; only the encoder's Resolution uses width and height. The token names the profile and,
// prefixed with "vec-", its encoder, and is inserted unescaped.
std::string Profile(const std::string& element, const OnvifCameraConfig& camera, const std::string& token, int width,
                    int height) {
  const std::string source = "<tt:VideoSourceConfiguration token=\"vsc0\">" + Tag("tt:Name", "Video") +
                             Tag("tt:UseCount", "2") + Tag("tt:SourceToken", "vs0") +
                             "<tt:Bounds x=\"0\" y=\"0\" width=\"" + std::to_string(camera.mainWidth) + "\" height=\"" +
                             std::to_string(camera.mainHeight) + "\"/></tt:VideoSourceConfiguration>";
  // GovLength equals the frame rate, so a camera at 25 fps announces one key frame every 25
  // frames, which is one per second.
  const std::string encoder =
      "<tt:VideoEncoderConfiguration token=\"vec-" + token + "\">" + Tag("tt:Name", token) + Tag("tt:UseCount", "1") +
      Tag("tt:Encoding", "H264") + Resolution(width, height) + Tag("tt:Quality", "5") +
      Tag("tt:RateControl", Tag("tt:FrameRateLimit", std::to_string(camera.fps)) + Tag("tt:EncodingInterval", "1") +
                                Tag("tt:BitrateLimit", "2048")) +
      Tag("tt:H264", Tag("tt:GovLength", std::to_string(camera.fps)) + Tag("tt:H264Profile", "High")) +
      Tag("tt:SessionTimeout", "PT60S") + "</tt:VideoEncoderConfiguration>";
  // The PTZ configuration is appended only for cameras with ptz set, so profiles of fixed cameras
  // carry no PTZ block.
  return "<" + element + " token=\"" + token + "\" fixed=\"true\">" + Tag("tt:Name", token) + source + encoder +
         (camera.ptz ? PtzConfiguration("tt:PTZConfiguration") : "") + "</" + element + ">";
}

// Only the address is escaped; the namespace is one of the fixed URIs passed by the callers. Every
// service reports version 2.60.
std::string Service(const char* ns, const std::string& address) {
  return Tag("tds:Service", Tag("tds:Namespace", ns) + Tag("tds:XAddr", EscapeXml(address)) +
                                Tag("tds:Version", Tag("tt:Major", "2") + Tag("tt:Minor", "60")));
}

}  // namespace

// Declares every prefix the answers and faults use (env, tds, trt, tptz, tt, ter, wsse) on the
// envelope, so body fragments need no declarations of their own; body is inserted without
// escaping.
std::string SoapEnvelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
         "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
         "xmlns:ter=\"http://www.onvif.org/ver10/error\" "
         "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">"
         "<env:Body>" +
         body + "</env:Body></env:Envelope>";
}

// code and subcode go in unescaped, so they must be prefixed names the envelope declares; only the
// human-readable reason is escaped.
std::string SoapFault(const std::string& code, const std::string& subcode, const std::string& reason) {
  return SoapEnvelope("<env:Fault><env:Code><env:Value>" + code + "</env:Value><env:Subcode><env:Value>" + subcode +
                      "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" +
                      EscapeXml(reason) + "</env:Text></env:Reason></env:Fault>");
}

// Sender faults blame the request; ActionNotSupportedFault alone uses env:Receiver, for an
// operation the device does not offer.
std::string NotAuthorizedFault() { return SoapFault("env:Sender", "ter:NotAuthorized", "Sender not authorized"); }
std::string TimeFault() {
  return SoapFault("env:Sender", "wsse:MessageExpired", "The time stamp is too far from the device's clock");
}
std::string ActionNotSupportedFault() {
  return SoapFault("env:Receiver", "ter:ActionNotSupported", "Optional action not implemented");
}
std::string InvalidArgumentFault(const std::string& reason) {
  return SoapFault("env:Sender", "ter:InvalidArgVal", reason);
}

// Reports cameraNow split into UTC fields, with time zone UTC0 and a manual time setting, so the
// answer carries the camera's clock rather than any local zone.
std::string SystemDateAndTimeAnswer(std::chrono::system_clock::time_point cameraNow) {
  return Tag("tds:GetSystemDateAndTimeResponse",
             Tag("tds:SystemDateAndTime", Tag("tt:DateTimeType", "Manual") + Tag("tt:DaylightSavings", "false") +
                                              Tag("tt:TimeZone", Tag("tt:TZ", "UTC0")) +
                                              Tag("tt:UTCDateTime", DateTime(onvif::SplitUtc(cameraNow)))));
}

// The four identity strings come from the camera configuration and are escaped; HardwareId is
// always the fixed "sim".
std::string DeviceInformationAnswer(const OnvifCameraConfig& camera) {
  return Tag("tds:GetDeviceInformationResponse",
             Tag("tds:Manufacturer", EscapeXml(camera.maker)) + Tag("tds:Model", EscapeXml(camera.model)) +
                 Tag("tds:FirmwareVersion", EscapeXml(camera.firmware)) +
                 Tag("tds:SerialNumber", EscapeXml(camera.serial)) + Tag("tds:HardwareId", "sim"));
}

// Device and Media addresses are always listed; the PTZ address is added only when the camera has
// ptz set.
std::string CapabilitiesAnswer(const OnvifCameraConfig& camera, const OnvifAddresses& at) {
  std::string capabilities =
      Tag("tt:Device", Tag("tt:XAddr", EscapeXml(at.device))) +
      Tag("tt:Media", Tag("tt:XAddr", EscapeXml(at.media)) +
                          Tag("tt:StreamingCapabilities", Tag("tt:RTPMulticast", "false") + Tag("tt:RTP_TCP", "true") +
                                                              Tag("tt:RTP_RTSP_TCP", "true")));
  if (camera.ptz) capabilities += Tag("tt:PTZ", Tag("tt:XAddr", EscapeXml(at.ptz)));
  return Tag("tds:GetCapabilitiesResponse", Tag("tds:Capabilities", capabilities));
}

// Same rule as the capabilities: two services, or three with PTZ, each at its address from at.
std::string ServicesAnswer(const OnvifCameraConfig& camera, const OnvifAddresses& at) {
  std::string services = Service("http://www.onvif.org/ver10/device/wsdl", at.device) +
                         Service("http://www.onvif.org/ver10/media/wsdl", at.media);
  if (camera.ptz) services += Service("http://www.onvif.org/ver20/ptz/wsdl", at.ptz);
  return Tag("tds:GetServicesResponse", services);
}

// Three fixed-type scopes: the video encoder type, then name and hardware scopes built from the
// camera's name and model. Each full scope URI is escaped as one string.
std::string ScopesAnswer(const OnvifCameraConfig& camera) {
  std::string scopes;
  for (const std::string& scope :
       {std::string("onvif://www.onvif.org/type/video_encoder"), "onvif://www.onvif.org/name/" + camera.name,
        std::string("onvif://www.onvif.org/hardware/") + camera.model}) {
    scopes += Tag("tds:Scopes", Tag("tt:ScopeDef", "Fixed") + Tag("tt:ScopeItem", EscapeXml(scope)));
  }
  return Tag("tds:GetScopesResponse", scopes);
}

// FromDHCP is always false, and the host name is the camera's escaped name.
std::string HostnameAnswer(const OnvifCameraConfig& camera) {
  return Tag("tds:GetHostnameResponse",
             Tag("tds:HostnameInformation", Tag("tt:FromDHCP", "false") + Tag("tt:Name", EscapeXml(camera.name))));
}

std::string ProfilesAnswer(const OnvifCameraConfig& camera) {
  // Lists the main and sub profiles, in that order, each with its own resolution.
  return Tag("trt:GetProfilesResponse", Profile("trt:Profiles", camera, "main", camera.mainWidth, camera.mainHeight) +
                                            Profile("trt:Profiles", camera, "sub", camera.subWidth, camera.subHeight));
}

std::string ProfileAnswer(const OnvifCameraConfig& camera, const std::string& token) {
  // Any token other than "main" gets the sub resolution: "sub" yields subWidth by subHeight, so
  // unknown tokens must be rejected before this call.
  const bool main = token == "main";
  return Tag("trt:GetProfileResponse", Profile("trt:Profile", camera, token, main ? camera.mainWidth : camera.subWidth,
                                               main ? camera.mainHeight : camera.subHeight));
}

// Reports the single source vs0 at the main resolution and the configured frame rate.
std::string VideoSourcesAnswer(const OnvifCameraConfig& camera) {
  return Tag("trt:GetVideoSourcesResponse",
             "<trt:VideoSources token=\"vs0\">" + Tag("tt:Framerate", std::to_string(camera.fps)) +
                 Resolution(camera.mainWidth, camera.mainHeight) + "</trt:VideoSources>");
}

// operation names the response element: "X" yields trt:XResponse around the escaped uri. The URI
// never expires: Timeout is PT0S and both Invalid flags are false.
std::string MediaUriAnswer(const std::string& operation, const std::string& uri) {
  return Tag("trt:" + operation + "Response",
             Tag("trt:MediaUri", Tag("tt:Uri", EscapeXml(uri)) + Tag("tt:InvalidAfterConnect", "false") +
                                     Tag("tt:InvalidAfterReboot", "false") + Tag("tt:Timeout", "PT0S")));
}

// An empty preset list gives an empty GetPresetsResponse element; each token and name is escaped,
// and coordinates are written with four decimals.
std::string PresetsAnswer(const std::vector<PtzPreset>& presets) {
  std::string list;
  for (const PtzPreset& preset : presets) {
    list += "<tptz:Preset token=\"" + EscapeXml(preset.token) + "\">" + Tag("tt:Name", EscapeXml(preset.name)) +
            Tag("tt:PTZPosition", "<tt:PanTilt x=\"" + Number(preset.position.pan) + "\" y=\"" +
                                      Number(preset.position.tilt) + "\"/><tt:Zoom x=\"" +
                                      Number(preset.position.zoom) + "\"/>") +
            "</tptz:Preset>";
  }
  return Tag("tptz:GetPresetsResponse", list);
}

std::string PtzStatusAnswer(const PtzPosition& position, bool moving, std::chrono::system_clock::time_point cameraNow) {
  // One state applies to both axes: when moving is true, pan-tilt and zoom both report MOVING.
  const char* state = moving ? "MOVING" : "IDLE";
  return Tag("tptz:GetStatusResponse",
             Tag("tptz:PTZStatus",
                 Tag("tt:Position", "<tt:PanTilt x=\"" + Number(position.pan) + "\" y=\"" + Number(position.tilt) +
                                        "\" space=\"" + kPanTiltPositionSpace + "\"/><tt:Zoom x=\"" +
                                        Number(position.zoom) + "\" space=\"" + kZoomPositionSpace + "\"/>") +
                     Tag("tt:MoveStatus", Tag("tt:PanTilt", state) + Tag("tt:Zoom", state)) +
                     Tag("tt:UtcTime", onvif::FormatCreated(cameraNow))));
}

// operation chooses the response element, such as GetNodesResponse or GetNodeResponse, around the
// same single node. Velocity ranges are -1 to 1 on each axis, and the preset limit comes from
// PtzState::kMaxPresets.
std::string PtzNodesAnswer(const std::string& operation) {
  const std::string node =
      "<tptz:PTZNode token=\"node0\">" + Tag("tt:Name", "PTZ") +
      Tag("tt:SupportedPTZSpaces",
          Tag("tt:ContinuousPanTiltVelocitySpace", Tag("tt:URI", kPanTiltSpace) +
                                                       Tag("tt:XRange", Tag("tt:Min", "-1") + Tag("tt:Max", "1")) +
                                                       Tag("tt:YRange", Tag("tt:Min", "-1") + Tag("tt:Max", "1"))) +
              Tag("tt:ContinuousZoomVelocitySpace",
                  Tag("tt:URI", kZoomSpace) + Tag("tt:XRange", Tag("tt:Min", "-1") + Tag("tt:Max", "1")))) +
      Tag("tt:MaximumNumberOfPresets", std::to_string(PtzState::kMaxPresets)) + Tag("tt:HomeSupported", "true") +
      "</tptz:PTZNode>";
  return Tag("tptz:" + operation + "Response", node);
}

// As with nodes, operation picks the response element around the one configuration
// PtzConfiguration builds.
std::string PtzConfigurationsAnswer(const std::string& operation) {
  return Tag("tptz:" + operation + "Response", PtzConfiguration("tptz:PTZConfiguration"));
}

// Self-closing: "tptz:StopResponse" gives "<tptz:StopResponse/>".
std::string EmptyAnswer(const std::string& element) { return "<" + element + "/>"; }

std::string SetPresetAnswer(const std::string& token) {
  // Echoes the preset token, escaped, as the token of the stored preset.
  return Tag("tptz:SetPresetResponse", Tag("tptz:PresetToken", EscapeXml(token)));
}
