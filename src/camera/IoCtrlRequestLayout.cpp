/*
 * Reads request fields back out of their payloads at the RequestOffset positions, as the
 * counterpart of the request builders. No decoder here checks the size. The caller has to make
 * sure that the payload has the catalogue size of its request.
 */
#include "camera/IoCtrlRequestLayout.h"

#include "camera/PayloadBytes.h"

int32_t DecodeChannelValue(const uint8_t* p) { return GetI32(p + RequestOffset::ChannelValue); }
int32_t DecodeSingleValue(const uint8_t* p) { return GetI32(p + RequestOffset::SingleValue); }

std::array<AlarmPeriod, kAlarmPeriodCount> DecodeAlarmPeriods(const uint8_t* p) {
  std::array<AlarmPeriod, kAlarmPeriodCount> periods;
  for (int i = 0; i < kAlarmPeriodCount; ++i) {
    // The six four-byte periods fill the 24-byte payload. Each holds start hour, start minute, end
    // hour and end minute, in the order the builder writes them.
    const uint8_t* at = p + RequestOffset::AlarmPeriods + 4 * i;
    periods[size_t(i)] = AlarmPeriod{at[0], at[1], at[2], at[3]};
  }
  return periods;
}

AlarmSlotFields DecodeAlarmSlot(const uint8_t* p) {
  const uint8_t* at = p + RequestOffset::AlarmSlotPeriod;
  // Any non-zero first byte counts as enabled; the period follows at bytes 1 to 4.
  return AlarmSlotFields{p[RequestOffset::AlarmSlotEnabled] != 0,
                         AlarmPeriod{at[0], at[1], at[2], at[3]}};
}

WifiFields DecodeSetWifi(const uint8_t* p) {
  // Only SSID, password and encryption are read back; the WifiEnabled byte at offset 64 is not.
  return WifiFields{GetText(p + RequestOffset::WifiSsid, kWifiTextWidth),
                    GetText(p + RequestOffset::WifiPassword, kWifiTextWidth),
                    p[RequestOffset::WifiEncryption]};
}

AlarmPhoneFields DecodeSetAlarmPhone(const uint8_t* p) {
  AlarmPhoneFields fields;
  fields.what = GetI32(p + RequestOffset::AlarmPhoneWhat);
  for (size_t i = 0; i < fields.numbers.size(); ++i)
    fields.numbers[i] = GetText(p + RequestOffset::AlarmPhones + kAlarmPhoneWidth * i, kAlarmPhoneWidth);
  fields.switchValue = p[RequestOffset::AlarmPhoneSwitch];
  fields.callCount = p[RequestOffset::AlarmPhoneCallCount];
  return fields;
}

SyncTimeFields DecodeSyncTime(const uint8_t* p) {
  return SyncTimeFields{GetI64(p + RequestOffset::SyncTimeSeconds),
                        GetI32(p + RequestOffset::SyncTimeOffsetMinutes)};
}

std::string DecodeCameraName(const uint8_t* p, size_t size) {
  // A payload of 144 bytes or fewer holds no name. A 272-byte payload gives a name read from its
  // last 128 bytes.
  if (size <= RequestOffset::CameraName) return std::string();
  return GetText(p + RequestOffset::CameraName, size - RequestOffset::CameraName);
}
