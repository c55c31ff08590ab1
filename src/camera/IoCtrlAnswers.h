#pragma once
// Decoders for the answers whose payload the client reads.  Each one checks
// the payload against its layout first: a short or inconsistent answer gives
// nothing, and the caller treats it like an answer that never came.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WifiApEntry {
  std::string ssid;  // UTF-8
  uint8_t mode = 0;
  uint8_t encryption = 0;
  uint8_t signal = 0;  // 0 to 100
  uint8_t status = 0;  // non-zero: the network the camera is on
  bool operator==(const WifiApEntry&) const = default;
};

constexpr size_t kWifiApEntrySize = 36;
constexpr int kMaxWifiApEntries = 28;

// A list whose count is negative, above 28 or beyond the payload is refused.
std::optional<std::vector<WifiApEntry>> DecodeWifiApList(const uint8_t* data, size_t size);
// The camera's side: count and entries (at most 28 are written; SSIDs cut to 32 bytes).
std::vector<uint8_t> EncodeWifiApList(const std::vector<WifiApEntry>& entries);

// The label appended to an SSID in the network list, e.g. "(WPA2 PSK)".
const char* SecurityLabel(int encryption);

// int32 result at offset 0 (SetWifiResp, SetAlarmPeriodsResp) or status
// (UpgradeStepResp).
std::optional<int32_t> DecodeInt32Result(const uint8_t* data, size_t size);
// Result byte at offset 0 (SetRingModeResp).
std::optional<uint8_t> DecodeResultByte(const uint8_t* data, size_t size);
// Result byte at offset 21 (UpgradeFromServerResp); bytes 0 to 20 are the camera's.
constexpr size_t kUpgradeFromServerResultOffset = 21;
std::optional<uint8_t> DecodeUpgradeFromServerResult(const uint8_t* data, size_t size);

// UpgradeFromServerResp results.
enum UpgradeFromServerResult : uint8_t { UpgradeAccepted = 0, UpgradeFailed = 1, UpgradeInProgress = 2 };

// UpgradeStepResp statuses: '0' to '4' report progress ('4': the camera has
// taken the firmware); the failures each have their own message.
constexpr int32_t kUpgradeStepTaken = '4';
bool IsUpgradeStepProgress(int32_t status);
bool IsUpgradeStepFailure(int32_t status);
