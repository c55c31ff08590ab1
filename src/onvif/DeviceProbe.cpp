/*
 * Asks a camera for what adding it needs, as a chain of asynchronous calls on the client, each
 * answer's handler checking the call, reading its body into result_ and starting the next step:
 * information, services (or capabilities), profiles, the main and maybe the sub stream address,
 * then the snapshot address. result_ is the one state the steps share. Every path ends in End,
 * directly or through a Fail overload that records the step that failed. End hands result_ to
 * done_.
 */
#include "onvif/DeviceProbe.h"

#include "onvif/DeviceRequests.h"
#include "onvif/MediaRequests.h"

namespace onvif {

DeviceProbe::DeviceProbe(OnvifClient& client, QObject* parent) : QObject(parent), client_(client) {}

void DeviceProbe::Start(std::function<void(DeviceProbeResult)> done) {
  done_ = std::move(done);
  // End moves result_ out, so it is reset here to make a second Start begin from empty values.
  result_ = {};
  AskInformation();
}

void DeviceProbe::Ask(const SoapRequest& request, std::function<void(CallResult)> next) {
  // The QPointer turns null when the probe is deleted, so an answer that arrives after that is
  // dropped and the handler's captured `this` is never used.
  client_.Call(request, [self = QPointer<DeviceProbe>(this), next = std::move(next)](CallResult result) {
    if (self) next(std::move(result));
  });
}

void DeviceProbe::AskInformation() {
  Ask(GetDeviceInformationRequest(), [this](CallResult call) {
    if (!call.ok()) return Fail("device information", call);
    Reply<DeviceInformation> reply = ParseDeviceInformation(call.body);
    if (!reply.ok()) return Fail("device information", reply.failure);
    result_.information = std::move(reply.value);
    AskServices();
  });
}

void DeviceProbe::AskServices() {
  Ask(GetServicesRequest(), [this](CallResult call) {
    // Older cameras lack GetServices and answer it with a fault or an HTTP error.
    if (call.error == CallError::kFault || call.error == CallError::kHttpStatus) return AskCapabilities();
    if (!call.ok()) return Fail("services", call);
    Reply<ServiceAddresses> reply = ParseServices(call.body);
    // An answer that cannot be read is handled like a camera without GetServices: it falls back to
    // GetCapabilities instead of failing.
    if (!reply.ok()) return AskCapabilities();
    result_.services = std::move(reply.value);
    // The client learns the addresses before AskProfiles sends the first media request.
    client_.SetServiceAddresses(result_.services);
    AskProfiles();
  });
}

void DeviceProbe::AskCapabilities() {
  Ask(GetCapabilitiesRequest(), [this](CallResult call) {
    if (!call.ok()) return Fail("capabilities", call);
    Reply<ServiceAddresses> reply = ParseCapabilities(call.body);
    if (!reply.ok()) return Fail("capabilities", reply.failure);
    result_.services = std::move(reply.value);
    client_.SetServiceAddresses(result_.services);
    AskProfiles();
  });
}

void DeviceProbe::AskProfiles() {
  Ask(GetProfilesRequest(), [this](CallResult call) {
    if (!call.ok()) return Fail("profiles", call);
    Reply<std::vector<MediaProfile>> reply = ParseProfiles(call.body);
    if (!reply.ok()) return Fail("profiles", reply.failure);
    result_.profiles = std::move(reply.value);
    result_.streams = ChooseStreams(result_.profiles);
    // A negative index means ChooseStreams found no usable profile. There is no call to describe,
    // so the error and text are set here.
    if (result_.streams.main < 0) {
      result_.error = CallError::kBadAnswer;
      result_.failure = "profiles: no profile has video";
      return End();
    }
    AskStreamUri(true);
  });
}

void DeviceProbe::AskStreamUri(bool main) {
  const int index = main ? result_.streams.main : result_.streams.sub;
  Ask(GetStreamUriRequest(result_.profiles[static_cast<size_t>(index)].token), [this, main](CallResult call) {
    Reply<std::string> reply;
    if (call.ok()) reply = ParseStreamUri(call.body);
    // A main-stream failure ends the probe. A sub-stream failure ends it only when the camera
    // cannot be reached or refuses the credentials. A fault or an unreadable answer leaves
    // subStreamUri empty and goes on.
    if (main) {
      if (!call.ok()) return Fail("main stream address", call);
      if (!reply.ok()) return Fail("main stream address", reply.failure);
      result_.mainStreamUri = std::move(reply.value);
      // When the sub stream is another profile, its address is asked. When both choices are one
      // profile, the main address is reused and no call is made.
      if (result_.streams.sub != result_.streams.main) return AskStreamUri(false);
      result_.subStreamUri = result_.mainStreamUri;
    } else if (call.ok() && reply.ok()) {
      result_.subStreamUri = std::move(reply.value);
    } else if (call.error == CallError::kUnreachable || call.error == CallError::kTimedOut ||
               call.error == CallError::kWrongPassword) {
      return Fail("sub stream address", call);
    }
    AskSnapshotUri();
  });
}

void DeviceProbe::AskSnapshotUri() {
  Ask(GetSnapshotUriRequest(result_.profiles[static_cast<size_t>(result_.streams.main)].token),
      [this](CallResult call) {
        // As with the sub stream, a fault or an unreadable answer leaves snapshotUri empty. Only a
        // lost or refused connection fails the probe.
        if (call.ok()) {
          if (Reply<std::string> reply = ParseSnapshotUri(call.body); reply.ok()) {
            result_.snapshotUri = std::move(reply.value);
          }
        } else if (call.error == CallError::kUnreachable || call.error == CallError::kTimedOut ||
                   call.error == CallError::kWrongPassword) {
          return Fail("snapshot address", call);
        }
        End();
      });
}

void DeviceProbe::Fail(std::string_view step, const CallResult& result) {
  result_.error = result.error;
  result_.fault = result.fault;
  // The text reads as the step and its reason, e.g. "profiles: " followed by DescribeCall's words.
  result_.failure = std::string(step) + ": " + DescribeCall(result);
  End();
}

void DeviceProbe::Fail(std::string_view step, const ReplyFailure& failure) {
  // An answer that parsed as a SOAP fault keeps kFault. Every other reading failure becomes
  // kBadAnswer.
  result_.error = failure.error == ReplyError::kFault ? CallError::kFault : CallError::kBadAnswer;
  result_.fault = failure.fault;
  result_.failure = std::string(step) + ": " + DescribeFailure(failure);
  End();
}

void DeviceProbe::End() {
  // The offset is read at the end, so it is whatever the client's clock learnt during the calls.
  result_.clockOffset = client_.clock().Offset();
  if (done_) done_(std::move(result_));
}

}  // namespace onvif
