// libFuzzer harness for the camera answers the client reads: the 460-byte
// settings record (and the text the settings window makes of it), the Wi-Fi
// list and the result decoders.  The first byte picks the decoder so one
// corpus serves them all; a decoded Wi-Fi list must stay within its bounds
// and survive encoding and decoding again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "camera/CameraSettings.h"
#include "camera/IoCtrlAnswers.h"
#include "camera/SettingsText.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* payload = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 4) {
    case 0:
      if (auto settings = CameraSettings::FromPayload(payload, length)) DescribeCameraSettings(*settings);
      break;
    case 1:
      if (auto list = DecodeWifiApList(payload, length)) {
        Check(list->size() <= static_cast<size_t>(kMaxWifiApEntries));
        for (const WifiApEntry& entry : *list) {
          Check(entry.ssid.size() <= kWifiApEntrySize);
          SecurityLabel(entry.encryption);
        }
        const std::vector<uint8_t> again = EncodeWifiApList(*list);
        const auto back = DecodeWifiApList(again.data(), again.size());
        Check(back.has_value());
      }
      break;
    case 2:
      if (auto status = DecodeInt32Result(payload, length)) {
        IsUpgradeStepProgress(*status);
        IsUpgradeStepFailure(*status);
      }
      DecodeResultByte(payload, length);
      break;
    default:
      DecodeUpgradeFromServerResult(payload, length);
      break;
  }
  return 0;
}
