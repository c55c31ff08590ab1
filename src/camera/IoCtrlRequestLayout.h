#pragma once
// Where each request keeps its fields, and decoders that read them back.  The
// client's builders (IoCtrlRequests) write at these offsets and the simulated
// camera reads with these decoders, so the two sides cannot drift apart.
//
// Threads: plain constants and pure functions; any thread.
//
// Every decoder expects a payload of at least the catalogue size of its
// request (FindIoCtrlRequest(type)->size); the caller checks that first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "camera/CameraSettings.h"

namespace RequestOffset {
constexpr size_t ChannelValue = 4;          // the (channel 0, value) commands
constexpr size_t SingleValue = 0;           // the one-value commands
constexpr size_t RingMode = 0;              // one byte
constexpr size_t AlarmPeriods = 0;          // six periods of 4 bytes
constexpr size_t AlarmSlotEnabled = 0;      // then the slot's period (4 bytes)
constexpr size_t AlarmSlotPeriod = 1;
constexpr size_t WifiSsid = 0;              // kWifiTextWidth bytes
constexpr size_t WifiPassword = 32;         // kWifiTextWidth bytes
constexpr size_t WifiEnabled = 64;
constexpr size_t WifiEncryption = 65;
constexpr size_t AlarmPhones = 0;           // three kAlarmPhoneWidth texts
constexpr size_t AlarmPhoneWhat = 48;       // int32 AlarmPhoneWhat
constexpr size_t AlarmPhoneSwitch = 52;
constexpr size_t AlarmPhoneCallCount = 53;
constexpr size_t SyncTimeSeconds = 0;       // int64
constexpr size_t SyncTimeOffsetMinutes = 8; // int32
constexpr size_t CameraName = 144;          // to the end of the payload
constexpr size_t UpgradeUrlLength = 0;      // int32
constexpr size_t UpgradeServerAddress = 4;  // to the end of the payload
}  // namespace RequestOffset

constexpr size_t kWifiTextWidth = 32;

// SetAlarmPhoneReq "what" values.
enum AlarmPhoneWhat : int32_t {
  AlarmPhoneNumbers = 0, AlarmPhoneSms = 1, AlarmPhoneCall = 2, AlarmPhoneCallCount = 3
};

int32_t DecodeChannelValue(const uint8_t* payload);
int32_t DecodeSingleValue(const uint8_t* payload);
std::array<AlarmPeriod, kAlarmPeriodCount> DecodeAlarmPeriods(const uint8_t* payload);

struct AlarmSlotFields {
  bool enabled = false;
  AlarmPeriod period;
};
AlarmSlotFields DecodeAlarmSlot(const uint8_t* payload);

struct WifiFields {
  std::string ssid, password;
  uint8_t encryption = 0;
};
WifiFields DecodeSetWifi(const uint8_t* payload);

struct AlarmPhoneFields {
  int32_t what = AlarmPhoneNumbers;
  std::array<std::string, 3> numbers;
  uint8_t switchValue = 0, callCount = 0;
};
AlarmPhoneFields DecodeSetAlarmPhone(const uint8_t* payload);

struct SyncTimeFields {
  int64_t seconds = 0;
  int32_t offsetMinutes = 0;
};
SyncTimeFields DecodeSyncTime(const uint8_t* payload);

// size is the whole payload's: the name runs to its end.
std::string DecodeCameraName(const uint8_t* payload, size_t size);
