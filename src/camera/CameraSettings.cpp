/*
 * Reads and writes the named fields of the fixed 460-byte settings record in place, using
 * PayloadBytes helpers for 32-bit values and fixed-width texts, and parses firmware texts into
 * numbers. Indexed fields go through bytes_.at, so an offset past the record throws
 * std::out_of_range; fixed-offset fields index directly.
 */
#include "camera/CameraSettings.h"

#include <cstring>

#include "camera/PayloadBytes.h"

std::optional<CameraSettings> CameraSettings::FromPayload(const uint8_t* data, size_t size) {
  // A null or short payload gives nothing; bytes past kSize are ignored.
  if (!data || size < kSize) return std::nullopt;
  CameraSettings s;
  std::memcpy(s.bytes_.data(), data, kSize);
  return s;
}

AlarmPeriod CameraSettings::alarmPeriod(int index) const {
  // Each period is a 4-byte group: index 2 starts at 67 + 8 = 75.
  const uint8_t* p = &bytes_.at(SettingsOffset::AlarmPeriods + 4 * size_t(index));
  return AlarmPeriod{p[0], p[1], p[2], p[3]};
}

void CameraSettings::setAlarmPeriod(int index, const AlarmPeriod& period) {
  uint8_t* p = &bytes_.at(SettingsOffset::AlarmPeriods + 4 * size_t(index));
  p[0] = period.startHour;
  p[1] = period.startMinute;
  p[2] = period.endHour;
  p[3] = period.endMinute;
}

uint32_t CameraSettings::kestroFirmwareNumber() const {
  return GetU32(&bytes_[SettingsOffset::KestroFirmware]);
}
uint32_t CameraSettings::sdTotalMB() const { return GetU32(&bytes_[SettingsOffset::SdTotalMB]); }
uint32_t CameraSettings::sdFreeMB() const { return GetU32(&bytes_[SettingsOffset::SdFreeMB]); }

void CameraSettings::setSdSizes(uint32_t totalMB, uint32_t freeMB) {
  PutU32(&bytes_[SettingsOffset::SdTotalMB], totalMB);
  PutU32(&bytes_[SettingsOffset::SdFreeMB], freeMB);
}

void CameraSettings::setKestroFirmwareNumber(uint32_t number) {
  PutU32(&bytes_[SettingsOffset::KestroFirmware], number);
}

std::string CameraSettings::currentFirmwareText() const {
  return GetText(&bytes_[SettingsOffset::CurrentFirmwareText], kFirmwareTextWidth);
}
std::string CameraSettings::latestFirmwareText() const {
  return GetText(&bytes_[SettingsOffset::LatestFirmwareText], kFirmwareTextWidth);
}

void CameraSettings::setFirmwareTexts(const std::string& current, const std::string& latest) {
  PutText(&bytes_[SettingsOffset::CurrentFirmwareText], kFirmwareTextWidth, current);
  PutText(&bytes_[SettingsOffset::LatestFirmwareText], kFirmwareTextWidth, latest);
}

std::string CameraSettings::alarmPhone(int index) const {
  return GetText(&bytes_.at(SettingsOffset::AlarmPhones + kAlarmPhoneWidth * size_t(index)),
                 kAlarmPhoneWidth);
}

void CameraSettings::setAlarmPhone(int index, const std::string& number) {
  // substr keeps at most kAlarmPhoneWidth - 1 = 15 characters.
  PutText(&bytes_.at(SettingsOffset::AlarmPhones + kAlarmPhoneWidth * size_t(index)),
          kAlarmPhoneWidth, number.substr(0, kAlarmPhoneWidth - 1));
}

bool CameraSettings::alarmSlotEnabled(int slot) const {
  // Slots count from 1: slot 1 reads offset 451 and slot 3 reads 453.
  return bytes_.at(SettingsOffset::AlarmSlotEnabled + size_t(slot - 1)) != 0;
}

std::optional<int> FirmwareNumberFromText(const std::string& text) {
  size_t start = 0;
  // Using <= lets the last part, after the final '_', be examined; start then becomes size + 1 and
  // the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('_', start);
    if (end == std::string::npos) end = text.size();
    // A lone "V" is skipped. "VX" qualifies and yields 0, since it has no leading digits.
    if (end - start > 1 && text[start] == 'V') {
      long long n = 0;
      for (size_t i = start + 1; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // The overflow check is made after each digit, so n never grows past int range.
        if (n > 0x7fffffff) return std::nullopt;  // no real version is this long
      }
      return static_cast<int>(n);
    }
    start = end + 1;
  }
  return std::nullopt;
}

uint32_t firmwareVersionNumber(const std::string& text) {
  uint32_t parts[3] = {0, 0, 0};
  int count = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find('.', start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A fourth dot-separated part makes the whole text invalid.
    if (count == 3) return 0;
    uint32_t v = 0;
    for (char c : part) {
      // Digits stop at the first non-digit, so "3rc" counts as 3 and an empty part counts as 0.
      if (c < '0' || c > '9') break;
      v = v * 10 + uint32_t(c - '0');
      // Any single part above 65535 makes the result 0.
      if (v > 0xffff) return 0;
    }
    parts[count++] = v;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (count != 3) return 0;
  // "2.2.71" gives 2*65536 + 2*256 + 71 = 131655.
  return parts[0] * 65536 + parts[1] * 256 + parts[2];
}
