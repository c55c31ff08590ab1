#pragma once
// Talks to one ONVIF camera: signed requests on the camera's own clock, and
// the sign-in rule that tells a wrong password from a drifting clock.
//
// Before the first signed request the camera's time is asked without
// credentials (GetSystemDateAndTime) and kept as its CameraClock offset, so
// a camera hours off accepts the very first signed request.  When a signed
// request is refused for its credentials or its time, the time is asked
// again and the request sent once more; refused again, the password is
// wrong (CallError::kWrongPassword, which is not "offline").
//
// Threads: asynchronous over SoapTransport, never blocking: the client lives
// on the thread that made it, which runs a Qt event loop (the UI thread is
// fine); each `done` runs there.  Deleting the client ends its requests
// without calling their `done`.  Nothing here logs: the caller logs a
// failure once, by DescribeCall, which names no credential, nonce or digest.
#include <QObject>
#include <chrono>
#include <functional>
#include <string>

#include "onvif/CameraClock.h"
#include "onvif/DeviceReplies.h"
#include "onvif/SoapReply.h"
#include "onvif/SoapRequest.h"
#include "onvif/SoapTransport.h"

namespace onvif {

struct Credentials {
  std::string username;  // "" sends every request unsigned
  std::string password;
};

enum class CallError {
  kNone,
  kUnreachable,
  kTimedOut,
  kTooLarge,
  kWrongPassword,
  kHttpStatus,  // an HTTP error without a SOAP fault
  kFault,       // a SOAP fault other than for credentials or time: see `fault`
  kBadAnswer,   // an answer that could not be read, or lacked what was asked for
};

struct CallResult {
  CallError error = CallError::kNone;
  int httpStatus = 0;
  std::string body;  // the answer, for the typed readers; only with kNone
  SoapFault fault;   // with kFault, and the last refusal with kWrongPassword
  bool ok() const { return error == CallError::kNone; }
};

// Fixed words, and a fault's reason: fit for a log line.
std::string DescribeCall(const CallResult& result);

class OnvifClient : public QObject {
 public:
  // `deviceUrl`: the device service, e.g. "http://192.168.1.10/onvif/device_service".
  OnvifClient(std::string deviceUrl, Credentials credentials, QObject* parent = nullptr);

  void SetTimeout(std::chrono::milliseconds timeout) { transport_->SetTimeout(timeout); }
  // Where the media and PTZ requests go; until set (or for a service left
  // empty) they go to the device service address, as small cameras expect.
  void SetServiceAddresses(const ServiceAddresses& addresses) { addresses_ = addresses; }
  const ServiceAddresses& serviceAddresses() const { return addresses_; }
  const std::string& deviceUrl() const { return deviceUrl_; }
  const CameraClock& clock() const { return clock_; }

  // Sends `request`, signed, to its service; `done` gets the answer's body.
  void Call(const SoapRequest& request, std::function<void(CallResult)> done);
  // Asks the camera's time without credentials and learns the offset.
  void RefreshClock(std::function<void(CallResult)> done);

 private:
  void SendSigned(const SoapRequest& request, bool retried, std::function<void(CallResult)> done);
  std::string AddressOf(OnvifService service) const;
  std::string AddressOf(const SoapRequest& request) const;
  bool SameOrigin(const std::string& address) const;

  std::string deviceUrl_;
  Credentials credentials_;
  ServiceAddresses addresses_;
  CameraClock clock_;
  SoapTransport* transport_;
};

}  // namespace onvif
