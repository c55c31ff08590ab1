#pragma once
// The device service's answers, read into plain values.  Every reader takes
// the whole HTTP body as received and bounds it (SoapReply.h).  Pure; any
// thread.
#include <chrono>
#include <string>
#include <string_view>

#include "onvif/SoapReply.h"

namespace onvif {

struct DeviceInformation {
  std::string manufacturer;
  std::string model;
  std::string firmwareVersion;
  std::string serialNumber;
  std::string hardwareId;
};

// Where each service answers; "" for one the camera lacks.
struct ServiceAddresses {
  std::string device;
  std::string media;
  std::string media2;
  std::string ptz;
  std::string events;
  std::string imaging;
};

Reply<DeviceInformation> ParseDeviceInformation(std::string_view reply);
// The camera's UTC clock.  An answer without a valid UTC time (some give
// their local time only) is kUnexpected: the offset cannot be known then.
Reply<std::chrono::sys_seconds> ParseSystemDateAndTime(std::string_view reply);
// GetCapabilities: a device address is required, the others are optional.
Reply<ServiceAddresses> ParseCapabilities(std::string_view reply);
// GetServices: addresses by the services' namespaces; the device service is required.
Reply<ServiceAddresses> ParseServices(std::string_view reply);

}  // namespace onvif
