/*
 * Decodes the answer payloads that the client reads, and encodes the network list in the same
 * layout that a camera sends. Each decoder checks the given size before it reads anything. When a
 * payload is too short, the decoder returns nothing, and the caller treats it like an answer that
 * never came.
 */
#include "camera/IoCtrlAnswers.h"

#include "camera/PayloadBytes.h"

std::optional<std::vector<WifiApEntry>> DecodeWifiApList(const uint8_t* data, size_t size) {
  // Layout: an int32 count, then that many 36-byte entries. Each entry is 32 bytes of SSID
  // followed by mode, encryption, signal and status. A count of 2 needs 4 + 72 = 76 bytes.
  if (!data || size < 4) return std::nullopt;
  int32_t count = GetI32(data);
  // The count is bounded to 0..28 before the multiplication below, so the size product stays
  // small.
  if (count < 0 || count > kMaxWifiApEntries) return std::nullopt;
  if (4 + size_t(count) * kWifiApEntrySize > size) return std::nullopt;
  std::vector<WifiApEntry> list;
  list.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 4 + size_t(i) * kWifiApEntrySize;
    list.push_back(WifiApEntry{GetText(e, 32), e[32], e[33], e[34], e[35]});
  }
  return list;
}

std::vector<uint8_t> EncodeWifiApList(const std::vector<WifiApEntry>& entries) {
  // Lists longer than 28 keep only their first 28 entries. For example, 30 entries give 4 + 28 ×
  // 36 = 1012 bytes, all of them zero before the fields are written.
  size_t n = entries.size() < size_t(kMaxWifiApEntries) ? entries.size() : size_t(kMaxWifiApEntries);
  std::vector<uint8_t> out(4 + n * kWifiApEntrySize, 0);
  PutI32(out.data(), int32_t(n));
  for (size_t i = 0; i < n; ++i) {
    uint8_t* e = out.data() + 4 + i * kWifiApEntrySize;
    PutText(e, 32, entries[i].ssid);
    e[32] = entries[i].mode;
    e[33] = entries[i].encryption;
    e[34] = entries[i].signal;
    e[35] = entries[i].status;
  }
  return out;
}

const char* SecurityLabel(int encryption) {
  switch (encryption) {
    case 1: return "(NONE)";
    case 2: return "(WEP)";
    case 3: return "(WPA TKIP)";
    case 4: return "(WPA AES)";
    case 5: return "(WPA2 TKIP)";
    case 6: return "(WPA2 AES)";
    // Codes 7 and 8 share one label, and so do 9 and 10. Any other value, 0 included, gives
    // "(INVALID)".
    case 7:
    case 8: return "(WPA PSK)";
    case 9:
    case 10: return "(WPA2 PSK)";
    default: return "(INVALID)";
  }
}

std::optional<int32_t> DecodeInt32Result(const uint8_t* data, size_t size) {
  if (!data || size < 4) return std::nullopt;
  return GetI32(data);
}

std::optional<uint8_t> DecodeResultByte(const uint8_t* data, size_t size) {
  if (!data || size < 1) return std::nullopt;
  return data[0];
}

std::optional<uint8_t> DecodeUpgradeFromServerResult(const uint8_t* data, size_t size) {
  // The result sits at byte 21, so the payload needs at least 22 bytes.
  if (!data || size <= kUpgradeFromServerResultOffset) return std::nullopt;
  return data[kUpgradeFromServerResultOffset];
}

// These are character codes, not small integers: statuses 48 to 52 are progress, and status 4 is
// not.
bool IsUpgradeStepProgress(int32_t status) { return status >= '0' && status <= '4'; }

bool IsUpgradeStepFailure(int32_t status) {
  switch (status) {
    case 13: case 16: case 17: case 18: case 101: case 102: case 1605: case 1606:
      return true;
    default:
      return false;
  }
}
