// libFuzzer harness for the cloud's JSON replies: the result code of a
// sign-in or rename reply, the camera entries a sign-in reply carries (as
// the login dialog and the start-up sign-in accept them) and the
// application's version document.  Whatever the body, each reader returns a
// result and keeps every accepted text within its field's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/AppUpdate.h"
#include "cloud/DeviceEntries.h"
#include "cloud/ReplyCode.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  Json::Value reply;
  ResultCodeOfReply(body, reply);
  for (EntryCheck check : {EntryCheck::ListedModel, EntryCheck::NonZeroType}) {
    for (const DeviceEntry& entry : AcceptedDeviceEntries(reply, check)) {
      Check(!entry.uid.empty() && entry.uid.size() <= kMaxDeviceUidBytes);
      Check(entry.deviceName.size() <= kMaxDeviceNameBytes && entry.devicePass.size() <= kMaxDevicePassBytes);
    }
  }
  AppUpdateOffer offer;
  if (ReadAppVersionDocument(body, "1.0.0.1", offer) == kAppUpdateOffered) {
    Check(IsPlainInstallName(offer.installName) && !offer.digest.empty());
  }
  return 0;
}
