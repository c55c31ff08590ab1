// libFuzzer harness for the answers of a camera's ONVIF services: every
// reader runs on each input, as the body of an HTTP answer.  Whatever the
// bytes, each returns a result; a fault's reason stays within its bound and
// valid UTF-8, and the stream choice indexes only the profiles there are.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "onvif/DeviceReplies.h"
#include "onvif/MediaReplies.h"
#include "onvif/PtzReplies.h"
#include "onvif/PtzRequests.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckFailure(const onvif::ReplyFailure& failure) {
  const std::string& reason = failure.fault.reason;
  Check(reason.size() <= onvif::kMaxFaultReasonBytes);
  Check(QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())).toUtf8().toStdString() == reason);
  for (char c : reason) Check(static_cast<unsigned char>(c) >= 0x20);
  Check(!onvif::DescribeFailure(failure).empty());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  CheckFailure(onvif::ParseDeviceInformation(reply).failure);
  CheckFailure(onvif::ParseSystemDateAndTime(reply).failure);
  const auto capabilities = onvif::ParseCapabilities(reply);
  Check(!capabilities.ok() || !capabilities.value.device.empty());
  CheckFailure(onvif::ParseServices(reply).failure);
  const auto profiles = onvif::ParseProfiles(reply);
  CheckFailure(profiles.failure);
  const onvif::StreamChoice choice = onvif::ChooseStreams(profiles.value);
  const int count = static_cast<int>(profiles.value.size());
  Check(choice.main >= -1 && choice.main < count && choice.sub >= -1 && choice.sub < count);
  Check((choice.main < 0) == (choice.sub < 0));
  for (const onvif::MediaProfile& profile : profiles.value) Check(!profile.token.empty());
  const auto stream = onvif::ParseStreamUri(reply);
  Check(!stream.ok() || !stream.value.empty());
  CheckFailure(onvif::ParseSnapshotUri(reply).failure);
  for (const onvif::PtzPreset& preset : onvif::ParsePresets(reply).value) Check(!preset.token.empty());
  CheckFailure(onvif::ParseSetPreset(reply).failure);
  CheckFailure(onvif::ParseAcknowledgement(reply, onvif::StopRequest("p")));
  return 0;
}
