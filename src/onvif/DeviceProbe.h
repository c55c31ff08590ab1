#pragma once
// Everything Ravik needs to add an ONVIF camera, asked in one sequence:
// the device's information, its service addresses (GetServices, or
// GetCapabilities for a camera without it), its media profiles, the main
// and sub stream (ChooseStreams) and their stream addresses, and the main
// profile's snapshot address.
//
// Threads: as OnvifClient, asynchronous on the thread that made it.
// Deleting the probe (or its client) before the end means `done` is never
// called.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "onvif/DeviceReplies.h"
#include "onvif/MediaReplies.h"
#include "onvif/OnvifClient.h"

namespace onvif {

struct DeviceProbeResult {
  // kNone, or the first step that failed.  A camera without a snapshot
  // address is no failure; nor is a missing sub stream address.
  CallError error = CallError::kNone;
  std::string failure;  // DescribeCall of that step, with the step's name
  SoapFault fault;      // with kFault: the camera's own reason, for the user
  DeviceInformation information;
  ServiceAddresses services;
  std::vector<MediaProfile> profiles;
  StreamChoice streams;
  std::string mainStreamUri;
  std::string subStreamUri;
  std::string snapshotUri;
  CameraClock::Clock::duration clockOffset{};  // camera minus local
  bool ok() const { return error == CallError::kNone; }
};

class DeviceProbe : public QObject {
 public:
  // `client` must outlive the probe (or delete it along).
  explicit DeviceProbe(OnvifClient& client, QObject* parent = nullptr);

  void Start(std::function<void(DeviceProbeResult)> done);

 private:
  void AskInformation();
  void AskServices();
  void AskCapabilities();
  void AskProfiles();
  void AskStreamUri(bool main);
  void AskSnapshotUri();
  void Fail(std::string_view step, const CallResult& result);
  void Fail(std::string_view step, const ReplyFailure& failure);
  void End();
  // Calls the client and hands the answer on only while this probe lives.
  void Ask(const SoapRequest& request, std::function<void(CallResult)> next);

  OnvifClient& client_;
  DeviceProbeResult result_;
  std::function<void(DeviceProbeResult)> done_;
};

}  // namespace onvif
