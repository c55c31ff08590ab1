/*
 * Builds each request payload. Blank sizes a zero-filled buffer from the catalogue, and the
 * builders then write only their own fields at the layout offsets, so every other byte stays zero.
 * Builders that take user text first check that the text fits its field; if it does not, they
 * return nothing and give a reason. The UTF-8 helpers count characters as UTF-16 units, the unit
 * used by the password rule, the phone-number cut and the URL length.
 */
#include "camera/IoCtrlRequests.h"

#include <arpa/inet.h>

#include "camera/PayloadBytes.h"

namespace {

IoCtrlRequest Blank(uint32_t type) {
  const IoCtrlRequestInfo* info = FindIoCtrlRequest(type);
  // A type missing from the catalogue gets an empty payload.
  return IoCtrlRequest{type, std::vector<uint8_t>(info ? info->size : 0, 0)};
}

// The many commands shaped (channel 0, value).
IoCtrlRequest ChannelValue(uint32_t type, int32_t value) {
  // Bytes 0 to 3 stay zero as channel 0, and the value goes at offset 4, which fills an 8-byte
  // payload such as SetStreamQualityReq's.
  IoCtrlRequest r = Blank(type);
  PutI32(r.payload.data() + RequestOffset::ChannelValue, value);
  return r;
}

IoCtrlRequest SingleValue(uint32_t type, int32_t value) {
  IoCtrlRequest r = Blank(type);
  // One-value commands write at offset 0; in a 4-byte payload such as SetStatusLedReq's, nothing
  // else is set.
  PutI32(r.payload.data() + RequestOffset::SingleValue, value);
  return r;
}

// Continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

size_t Utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // Only lead bytes are counted: "aé" gives 2 units, and a four-byte character counts as two
    // units.
    if (IsContinuation(c)) continue;
    units += (c >= 0xF0) ? 2 : 1;  // outside the basic plane: a surrogate pair
  }
  return units;
}

bool IsWholeUtf8Characters(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The length comes from the lead byte: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four. Any other byte in lead position gives 0.
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                    : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > utf8.size()) return false;  // stray continuation, bad lead, cut short
    // Every byte after the lead must be a continuation, so a two-byte lead followed by an ASCII
    // letter fails.
    for (size_t k = 1; k < length; ++k)
      if (!IsContinuation(static_cast<unsigned char>(utf8[i + k]))) return false;
    i += length;
  }
  return true;
}

std::string Utf8Prefix(const std::string& utf8, size_t maxChars) {
  size_t chars = 0, i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // Widths are in UTF-16 units. With maxChars 3, "ab" followed by a four-byte character yields
    // "ab", because 2 + 2 exceeds 3.
    size_t width = (c >= 0xF0) ? 2 : 1;
    if (chars + width > maxChars) break;
    chars += width;
    ++i;
    while (i < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[i]))) ++i;
  }
  return utf8.substr(0, i);
}

IoCtrlRequest BuildGetSettingsReq() {
  IoCtrlRequest r = Blank(GetSettingsReq);
  PutText(r.payload.data(), 4, "test");
  return r;
}

IoCtrlRequest BuildListWifiApReq() { return Blank(ListWifiApReq); }
IoCtrlRequest BuildSetRecordModeReq(int32_t mode) { return ChannelValue(SetRecordModeReq, mode); }
IoCtrlRequest BuildSetStreamQualityReq(int32_t q) { return ChannelValue(SetStreamQualityReq, q); }
IoCtrlRequest BuildSetMotionDetectReq(int32_t s) { return ChannelValue(SetMotionDetectReq, s); }
IoCtrlRequest BuildSetVideoFlipReq(int32_t mode) { return ChannelValue(SetVideoFlipReq, mode); }
IoCtrlRequest BuildFormatStorageReq() { return Blank(FormatStorageReq); }
IoCtrlRequest BuildSetStatusLedReq(int32_t off) { return SingleValue(SetStatusLedReq, off); }
IoCtrlRequest BuildSetSoundDetectReq(int32_t s) { return ChannelValue(SetSoundDetectReq, s); }
IoCtrlRequest BuildSetMotionNotifyReq(int32_t v) { return SingleValue(SetMotionNotifyReq, v); }
IoCtrlRequest BuildSetNightVisionReq(int32_t v) { return SingleValue(SetNightVisionReq, v); }
IoCtrlRequest BuildSetForceMobileDataReq(int32_t v) { return SingleValue(SetForceMobileDataReq, v); }
IoCtrlRequest BuildUpgradeStepReq(int32_t step) { return SingleValue(UpgradeStepReq, step); }
IoCtrlRequest BuildSetAlarmRecordSecondsReq(int32_t s) {
  return SingleValue(SetAlarmRecordSecondsReq, s);
}
IoCtrlRequest BuildSetMobileUploadReq(int32_t v) { return SingleValue(SetMobileUploadReq, v); }
// The value is always 1.
IoCtrlRequest BuildSetAllDayAlarmReq() { return SingleValue(SetAllDayAlarmReq, 1); }

IoCtrlRequest BuildSetRingModeReq(uint8_t mode) {
  IoCtrlRequest r = Blank(SetRingModeReq);
  r.payload[RequestOffset::RingMode] = mode;
  return r;
}

IoCtrlRequest BuildSetAlarmPeriodsReq(int startHour, int startMinute, int endHour, int endMinute) {
  IoCtrlRequest r = Blank(SetAlarmPeriodsReq);
  for (int i = 0; i < kAlarmPeriodCount; ++i) {
    // All six slots get the same four bytes. Values are converted to uint8_t, so numbers above 255
    // wrap.
    uint8_t* p = r.payload.data() + RequestOffset::AlarmPeriods + 4 * i;
    p[0] = uint8_t(startHour);
    p[1] = uint8_t(startMinute);
    p[2] = uint8_t(endHour);
    p[3] = uint8_t(endMinute);
  }
  return r;
}

std::optional<IoCtrlRequest> BuildSetAlarmSlotReq(int slot, bool enabled, int startHour,
                                                  int endHour) {
  static const uint32_t kTypes[] = {SetAlarmSlot1Req, SetAlarmSlot2Req, SetAlarmSlot3Req};
  if (slot < 1 || slot > 3) return std::nullopt;  // never another slot's schedule
  // The table maps slots 1 to 3 onto their types; the range check above keeps the index inside it.
  IoCtrlRequest r = Blank(kTypes[slot - 1]);
  r.payload[RequestOffset::AlarmSlotEnabled] = enabled ? 1 : 0;
  // Only the hours are written (bytes 1 and 3); the minute bytes at offsets 2 and 4 stay zero.
  r.payload[RequestOffset::AlarmSlotPeriod] = uint8_t(startHour);
  r.payload[RequestOffset::AlarmSlotPeriod + 2] = uint8_t(endHour);
  return r;
}

uint8_t WifiEncryptionForPassword(const std::string& password) {
  if (password.empty()) return 1;
  // This counts UTF-16 units, not bytes. A seven-character password with one accented letter is
  // eight bytes, yet it still gets 2.
  return Utf16Length(password) < 8 ? 2 : 10;
}

std::optional<IoCtrlRequest> BuildSetWifiReq(const std::string& ssid, const std::string& password,
                                             std::string* error) {
  // A cut SSID or password would join the wrong network or fail silently.
  if (ssid.size() > kWifiTextWidth) {
    SetError(error, "The network name is longer than 32 bytes");
    return std::nullopt;
  }
  // The limits are in bytes, so a text of exactly 32 bytes is accepted.
  if (password.size() > kWifiTextWidth) {
    SetError(error, "The network password is longer than 32 bytes");
    return std::nullopt;
  }
  IoCtrlRequest r = Blank(SetWifiReq);
  PutText(r.payload.data() + RequestOffset::WifiSsid, kWifiTextWidth, ssid);
  PutText(r.payload.data() + RequestOffset::WifiPassword, kWifiTextWidth, password);
  // The WifiEnabled byte is always 1, whatever the password.
  r.payload[RequestOffset::WifiEnabled] = 1;
  r.payload[RequestOffset::WifiEncryption] = WifiEncryptionForPassword(password);
  return r;
}

IoCtrlRequest BuildSetAlarmPhoneReq(AlarmPhoneWhat what, uint8_t switchValue, uint8_t callCount,
                                    const CameraSettings& current) {
  IoCtrlRequest r = Blank(SetAlarmPhoneReq);
  // The three numbers are copied from current, so the request carries them unchanged next to the
  // switch value.
  for (int i = 0; i < 3; ++i)
    PutText(r.payload.data() + RequestOffset::AlarmPhones + kAlarmPhoneWidth * size_t(i), kAlarmPhoneWidth,
            current.alarmPhone(i));
  PutI32(r.payload.data() + RequestOffset::AlarmPhoneWhat, what);
  r.payload[RequestOffset::AlarmPhoneSwitch] = switchValue;
  // The call-count byte is written only for what 3; for the switches it stays zero.
  if (what == AlarmPhoneCallCount) r.payload[RequestOffset::AlarmPhoneCallCount] = callCount;
  return r;
}

std::optional<IoCtrlRequest> BuildSetAlarmPhoneNumbersReq(const std::vector<std::string>& numbers,
                                                          std::string* error) {
  IoCtrlRequest r = Blank(SetAlarmPhoneReq);
  // Numbers after the third are ignored. With fewer than three numbers, the remaining fields stay
  // zero.
  for (size_t i = 0; i < numbers.size() && i < 3; ++i) {
    // The character counts below rely on whole sequences.
    if (!IsWholeUtf8Characters(numbers[i])) {
      SetError(error, "The phone number is not valid text");
      return std::nullopt;
    }
    // The first cut is to 15 UTF-16 units, never splitting a character.
    std::string cut = Utf8Prefix(numbers[i], 15);
    // Only digits pass the page's check; a cut on bytes keeps the terminator
    // even for text that slipped through with wide characters.
    while (cut.size() > 15) {
      size_t end = cut.size() - 1;
      while (end > 0 && IsContinuation(static_cast<unsigned char>(cut[end]))) --end;
      cut.resize(end);
    }
    PutText(r.payload.data() + RequestOffset::AlarmPhones + kAlarmPhoneWidth * i, kAlarmPhoneWidth, cut);
  }
  PutI32(r.payload.data() + RequestOffset::AlarmPhoneWhat, AlarmPhoneNumbers);
  return r;
}

int StandardTimeOffsetMinutes(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is seconds east of UTC and includes daylight saving, so one hour is taken off while
  // daylight saving is in force. At UTC+1 in summer: 7200 / 60 = 120, less 60 gives 60.
  long offset = local.tm_gmtoff / 60;
  if (local.tm_isdst > 0) offset -= 60;
  return static_cast<int>(offset);
}

IoCtrlRequest BuildSyncTimeReq(std::time_t now) {
  IoCtrlRequest r = Blank(SyncTimeReq);
  // Both fields come from the same now, so the offset belongs to the time that is sent.
  PutI64(r.payload.data() + RequestOffset::SyncTimeSeconds, static_cast<int64_t>(now));
  PutI32(r.payload.data() + RequestOffset::SyncTimeOffsetMinutes, StandardTimeOffsetMinutes(now));
  return r;
}

std::optional<IoCtrlRequest> BuildSetCameraNameReq(const std::string& name, std::string* error) {
  IoCtrlRequest r = Blank(SetCameraNameReq);
  // The name field runs from offset 144 to the payload's end. For the 272-byte catalogue size that
  // is 128 bytes, and a name of exactly 128 bytes is accepted.
  if (name.size() > r.payload.size() - RequestOffset::CameraName) {
    SetError(error, "The camera name is too long");
    return std::nullopt;
  }
  PutText(r.payload.data() + RequestOffset::CameraName, r.payload.size() - RequestOffset::CameraName, name);
  return r;
}

std::string UpgradeUrlFor(const std::string& updateHost, bool kestroLine) {
  // The port comes from kUpdatePort. The beta path ends without a slash and the release path ends
  // with one.
  std::string url = "http://" + updateHost + ":" + std::to_string(kUpdatePort);
  return url + (kestroLine ? "/cameraServer2/update/beta" : "/cameraServer2/update/release/");
}

std::optional<IoCtrlRequest> BuildUpgradeFromServerReq(const std::string& updateUrl,
                                                       const std::string& serverAddress,
                                                       std::string* error) {
  in_addr parsed{};
  // inet_pton returns 1 only for dotted-decimal IPv4 text. Host names and IPv6 text give 0 and are
  // refused.
  if (inet_pton(AF_INET, serverAddress.c_str(), &parsed) != 1) {
    SetError(error, "The update server address is not an IPv4 address");
    return std::nullopt;
  }
  IoCtrlRequest r = Blank(UpgradeFromServerReq);
  // The URL's length goes at offset 0, counted in UTF-16 units rather than bytes.
  PutI32(r.payload.data() + RequestOffset::UpgradeUrlLength, static_cast<int32_t>(Utf16Length(updateUrl)));
  // The address text may take the rest of the 520-byte payload, from offset 4 on.
  PutText(r.payload.data() + RequestOffset::UpgradeServerAddress,
          r.payload.size() - RequestOffset::UpgradeServerAddress, serverAddress);
  return r;
}
