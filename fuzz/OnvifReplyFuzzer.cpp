// libFuzzer harness for the answers of a camera's ONVIF services, each input
// the body of an HTTP answer.  The first byte, a digit in the seeds, picks
// the reader (one XML read per run keeps the fuzzer fast), so one corpus
// serves them all.
// Whatever the bytes, each returns a result; a fault's reason stays within
// its bound and valid UTF-8, and the stream choice indexes only the
// profiles there are.  A first byte 'D' makes the rest an HTTP digest
// challenge header instead: the answer to it stays one header line.  'E',
// 'S' and 'R' pick the event service's pull, subscription and renewal
// answers (a pull keeps at most its bound of motion messages), 'T' a time.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "onvif/DeviceReplies.h"
#include "onvif/EventReplies.h"
#include "onvif/HttpDigest.h"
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
  if (size == 0) return 0;
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'D') {
    const auto challenge = onvif::ReadDigestChallenge(reply);
    if (challenge) {
      Check(!challenge->nonce.empty());
      const std::string header =
          onvif::DigestAuthorization(*challenge, "user\r\n\"x", "password", "POST", "/onvif/device_service", "cn", 1);
      Check(header.find_first_of("\r\n") == std::string::npos);
    }
    return 0;
  }
  switch (data[0]) {
    case 'E': {
      const auto pulled = onvif::ParsePullMessages(reply);
      CheckFailure(pulled.failure);
      Check(pulled.value.motion.size() <= onvif::kMaxMessagesPerPull);
      for (const onvif::MotionMessage& message : pulled.value.motion) Check(message.source.size() <= 64);
      return 0;
    }
    case 'S': {
      const auto subscription = onvif::ParseCreatePullPointSubscription(reply);
      CheckFailure(subscription.failure);
      Check(!subscription.ok() || !subscription.value.address.empty());
      return 0;
    }
    case 'R':
      CheckFailure(onvif::ParseRenew(reply).failure);
      return 0;
    case 'T':
      (void)onvif::ParseDateTime(reply);
      return 0;
    default:
      break;
  }
  switch (static_cast<uint8_t>(data[0] - '0') % 10) {
    case 0:
      CheckFailure(onvif::ParseDeviceInformation(reply).failure);
      break;
    case 1:
      CheckFailure(onvif::ParseSystemDateAndTime(reply).failure);
      break;
    case 2: {
      const auto capabilities = onvif::ParseCapabilities(reply);
      CheckFailure(capabilities.failure);
      Check(!capabilities.ok() || !capabilities.value.device.empty());
      break;
    }
    case 3: {
      const auto services = onvif::ParseServices(reply);
      CheckFailure(services.failure);
      Check(!services.ok() || !services.value.device.empty());
      break;
    }
    case 4: {
      const auto profiles = onvif::ParseProfiles(reply);
      CheckFailure(profiles.failure);
      const onvif::StreamChoice choice = onvif::ChooseStreams(profiles.value);
      const int count = static_cast<int>(profiles.value.size());
      Check(choice.main >= -1 && choice.main < count && choice.sub >= -1 && choice.sub < count);
      Check((choice.main < 0) == (choice.sub < 0));
      for (const onvif::MediaProfile& profile : profiles.value) Check(!profile.token.empty());
      break;
    }
    case 5: {
      const auto stream = onvif::ParseStreamUri(reply);
      CheckFailure(stream.failure);
      Check(!stream.ok() || !stream.value.empty());
      break;
    }
    case 6:
      CheckFailure(onvif::ParseSnapshotUri(reply).failure);
      break;
    case 7: {
      const auto presets = onvif::ParsePresets(reply);
      CheckFailure(presets.failure);
      for (const onvif::PtzPreset& preset : presets.value) Check(!preset.token.empty());
      break;
    }
    case 8:
      CheckFailure(onvif::ParseSetPreset(reply).failure);
      break;
    default:
      CheckFailure(onvif::ParseAcknowledgement(reply, onvif::StopRequest("p")));
      break;
  }
  return 0;
}
