/*
 * Builds the device service's SOAP requests. Each goes through Device, which wraps an optional
 * inner XML fragment in a tds:<name> element and tags the request with the device service and the
 * operation's name.
 */
#include "onvif/DeviceRequests.h"

#include <string>

#include "onvif/UtcFields.h"

namespace onvif {
namespace {

SoapRequest Device(std::string name, std::string_view inner = {}) {
  // The body is built from `name` before `name` is moved into the request. Swapping these steps
  // would wrap an empty name.
  std::string body = Wrap("tds:" + name, inner);
  return {OnvifService::kDevice, std::move(name), std::move(body)};
}

std::string Number(int value) { return std::to_string(value); }

}  // namespace

SoapRequest GetSystemDateAndTimeRequest() { return Device("GetSystemDateAndTime"); }

SoapRequest GetDeviceInformationRequest() { return Device("GetDeviceInformation"); }

SoapRequest GetCapabilitiesRequest() { return Device("GetCapabilities", "<tds:Category>All</tds:Category>"); }

SoapRequest GetServicesRequest() {
  return Device("GetServices", "<tds:IncludeCapability>false</tds:IncludeCapability>");
}

SoapRequest SetSystemDateAndTimeRequest(std::chrono::system_clock::time_point utc) {
  const UtcFields fields = SplitUtc(utc);
  // The numbers are unpadded: 09:05:03 gives Hour 9, Minute 5, Second 3.
  const std::string dateTime = "<tt:Time><tt:Hour>" + Number(fields.hour) + "</tt:Hour><tt:Minute>" +
                               Number(fields.minute) + "</tt:Minute><tt:Second>" + Number(fields.second) +
                               "</tt:Second></tt:Time><tt:Date><tt:Year>" + Number(fields.year) +
                               "</tt:Year><tt:Month>" + Number(fields.month) + "</tt:Month><tt:Day>" +
                               Number(fields.day) + "</tt:Day></tt:Date>";
  // Manual with DaylightSavings false makes the camera take the given UTC as it is, with no time
  // server.
  return Device("SetSystemDateAndTime",
                "<tds:DateTimeType>Manual</tds:DateTimeType><tds:DaylightSavings>false</tds:DaylightSavings>"
                "<tds:UTCDateTime>" +
                    dateTime + "</tds:UTCDateTime>");
}

}  // namespace onvif
