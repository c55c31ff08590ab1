/*
 * Reads the device service's SOAP answers into plain values. Each parser gives the body to
 * ReadSoapAnswer, which fills the tree and points `answer` at the named response element. If it
 * cannot, it leaves `answer` null and returns the reason. Fields are then picked by
 * namespace-qualified paths below that element. The failure ReadSoapAnswer returned stands unless
 * a required value is missing; then it is replaced by kUnexpected.
 */
#include "onvif/DeviceReplies.h"

#include <charconv>
#include <optional>

#include "onvif/Namespaces.h"
#include "onvif/UtcFields.h"

namespace onvif {
namespace {

// The whole text must be the number: "2024" gives 2024 and "07" gives 7. "", " 7", "+7", "7a" and
// a value too large for int give nullopt.
std::optional<int> Integer(const std::string& text) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::chrono::sys_seconds> ReadDateTime(const XmlTree& tree, const XmlElement& dateTime) {
  const std::string_view tt = ns::kSchema;
  // All six fields are read from Date and Time in the schema namespace. One that is missing or not
  // numeric makes the whole time nullopt.
  const std::optional<int> fields[] = {Integer(tree.PathText(dateTime, tt, {"Date", "Year"})),
                                       Integer(tree.PathText(dateTime, tt, {"Date", "Month"})),
                                       Integer(tree.PathText(dateTime, tt, {"Date", "Day"})),
                                       Integer(tree.PathText(dateTime, tt, {"Time", "Hour"})),
                                       Integer(tree.PathText(dateTime, tt, {"Time", "Minute"})),
                                       Integer(tree.PathText(dateTime, tt, {"Time", "Second"}))};
  for (const std::optional<int>& field : fields) {
    if (!field) return std::nullopt;
  }
  return JoinUtc({*fields[0], *fields[1], *fields[2], *fields[3], *fields[4], *fields[5]});
}

// Carries no XML refusal and an empty fault: the XML read, but the content was not what is needed.
ReplyFailure Unexpected() { return {ReplyError::kUnexpected, XmlRefusal::kNone, {}}; }

}  // namespace

Reply<DeviceInformation> ParseDeviceInformation(std::string_view reply) {
  Reply<DeviceInformation> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kDevice, "GetDeviceInformationResponse", tree, answer);
  // A null answer means the reply was refused or was a fault. result.failure already holds that
  // reason.
  if (!answer) return result;
  const auto text = [&](std::string_view name) { return tree.PathText(*answer, ns::kDevice, {name}); };
  // The values are in DeviceInformation's member order. None of them is required, so an answer
  // missing some still succeeds.
  result.value = {text("Manufacturer"), text("Model"), text("FirmwareVersion"), text("SerialNumber"),
                  text("HardwareId")};
  return result;
}

Reply<std::chrono::sys_seconds> ParseSystemDateAndTime(std::string_view reply) {
  Reply<std::chrono::sys_seconds> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kDevice, "GetSystemDateAndTimeResponse", tree, answer);
  if (!answer) return result;
  const XmlElement* system = tree.Child(*answer, ns::kDevice, "SystemDateAndTime");
  // Each level may be missing. Only UTCDateTime is read, never the camera's local time, so a gap
  // at any level ends in kUnexpected.
  const XmlElement* utc = system ? tree.Child(*system, ns::kSchema, "UTCDateTime") : nullptr;
  const std::optional<std::chrono::sys_seconds> time = utc ? ReadDateTime(tree, *utc) : std::nullopt;
  if (time) {
    result.value = *time;
  } else {
    result.failure = Unexpected();
  }
  return result;
}

Reply<ServiceAddresses> ParseCapabilities(std::string_view reply) {
  Reply<ServiceAddresses> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kDevice, "GetCapabilitiesResponse", tree, answer);
  if (!answer) return result;
  // Each address is the XAddr under Capabilities/<service>. Without a Capabilities element every
  // address stays empty, and the device check below fails.
  const XmlElement* capabilities = tree.Child(*answer, ns::kDevice, "Capabilities");
  if (capabilities) {
    const auto address = [&](std::string_view name) {
      return tree.PathText(*capabilities, ns::kSchema, {name, "XAddr"});
    };
    result.value.device = address("Device");
    result.value.media = address("Media");
    result.value.ptz = address("PTZ");
    result.value.events = address("Events");
    result.value.imaging = address("Imaging");
  }
  if (result.value.device.empty()) result.failure = Unexpected();
  return result;
}

Reply<ServiceAddresses> ParseServices(std::string_view reply) {
  Reply<ServiceAddresses> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kDevice, "GetServicesResponse", tree, answer);
  if (!answer) return result;
  // This maps each service namespace to the member it fills. Namespace text must match the
  // constant exactly.
  const std::pair<std::string_view, std::string ServiceAddresses::*> services[] = {
      {ns::kDevice, &ServiceAddresses::device}, {ns::kMedia, &ServiceAddresses::media},
      {ns::kMedia2, &ServiceAddresses::media2}, {ns::kPtz, &ServiceAddresses::ptz},
      {ns::kEvents, &ServiceAddresses::events}, {ns::kImaging, &ServiceAddresses::imaging}};
  for (const XmlElement* service : tree.Children(*answer, ns::kDevice, "Service")) {
    const std::string name = tree.PathText(*service, ns::kDevice, {"Namespace"});
    for (const auto& [serviceNamespace, field] : services) {
      // The first entry for a service counts; a camera listing one twice gains nothing.
      if (name == serviceNamespace && (result.value.*field).empty()) {
        result.value.*field = tree.PathText(*service, ns::kDevice, {"XAddr"});
      }
    }
  }
  // Other services may be absent. A list without the device service fails.
  if (result.value.device.empty()) result.failure = Unexpected();
  return result;
}

}  // namespace onvif
