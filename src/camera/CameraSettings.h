#pragma once
// The 460-byte settings record a camera returns to GetSettingsReq.  The
// client keeps the whole record (bytes it does not interpret belong to the
// camera and are kept as they came) and reads or changes only the named
// fields below.  A plain value type: copy it freely; guarding a shared copy
// is the owner's job.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace SettingsOffset {
constexpr size_t RecordMode = 45;           // 103 record on motion only, else 4
constexpr size_t VideoMode = 50;            // 3 upside down, 0 normal
constexpr size_t StatusLedOff = 56;         // 0 light on
constexpr size_t NightVision = 58;          // non-zero automatic infrared light
constexpr size_t MotionNotifyOff = 60;      // 0 notify
constexpr size_t MotionSensitivity = 61;    // 0 off, else on (50)
constexpr size_t SoundSensitivity = 62;     // 0 off, else on (25)
constexpr size_t RingMode = 65;             // 1 ring and vibrate, 2 mute
constexpr size_t AlarmPeriods = 67;         // six periods of 4 bytes
constexpr size_t KestroFirmware = 128;      // uint32 packed version
constexpr size_t SdTotalMB = 132;           // uint32
constexpr size_t SdFreeMB = 136;            // uint32
constexpr size_t CurrentFirmwareText = 156; // 32 bytes
constexpr size_t LatestFirmwareText = 188;  // 32 bytes
constexpr size_t MobileUpload = 220;        // 2 allowed, else not (1)
constexpr size_t ForceMobileData = 392;     // 0 off, 1 on, 2 not available
constexpr size_t AlarmRecordSeconds = 395;  // 5, 10 or 15
constexpr size_t AlarmPhones = 396;         // three 16-byte texts
constexpr size_t SmsOn = 444;
constexpr size_t PhoneCallOn = 445;
constexpr size_t CallsPerAlarm = 446;       // 1 to 3
constexpr size_t AllDayAlarm = 449;
constexpr size_t AlarmSlotEnabled = 451;    // three bytes, slots 1 to 3
}  // namespace SettingsOffset

constexpr size_t kFirmwareTextWidth = 32;
constexpr size_t kAlarmPhoneWidth = 16;
constexpr int kAlarmPeriodCount = 6;
// A card of this size or smaller counts as no card at all.
constexpr uint32_t kNoSdCardMaxMB = 10;

struct AlarmPeriod {
  uint8_t startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
  bool operator==(const AlarmPeriod&) const = default;
};

class CameraSettings {
 public:
  static constexpr size_t kSize = 460;

  CameraSettings() { bytes_.fill(0); }
  // Accepts an answer payload of at least 460 bytes (longer ones are cut);
  // a shorter payload yields nothing, since its named fields would be missing.
  static std::optional<CameraSettings> FromPayload(const uint8_t* data, size_t size);

  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  uint8_t byteAt(size_t offset) const { return bytes_.at(offset); }
  void setByte(size_t offset, uint8_t v) { bytes_.at(offset) = v; }

  uint8_t recordMode() const { return bytes_[SettingsOffset::RecordMode]; }
  uint8_t videoMode() const { return bytes_[SettingsOffset::VideoMode]; }
  bool statusLedOff() const { return bytes_[SettingsOffset::StatusLedOff] != 0; }
  bool nightVision() const { return bytes_[SettingsOffset::NightVision] != 0; }
  bool motionNotifyOff() const { return bytes_[SettingsOffset::MotionNotifyOff] != 0; }
  uint8_t motionSensitivity() const { return bytes_[SettingsOffset::MotionSensitivity]; }
  uint8_t soundSensitivity() const { return bytes_[SettingsOffset::SoundSensitivity]; }
  uint8_t ringMode() const { return bytes_[SettingsOffset::RingMode]; }
  AlarmPeriod alarmPeriod(int index) const;  // 0 to 5
  void setAlarmPeriod(int index, const AlarmPeriod& p);
  uint32_t kestroFirmwareNumber() const;
  uint32_t sdTotalMB() const;
  uint32_t sdFreeMB() const;
  bool hasSdCard() const { return sdTotalMB() > kNoSdCardMaxMB; }
  void setSdSizes(uint32_t totalMB, uint32_t freeMB);
  void setKestroFirmwareNumber(uint32_t number);
  std::string currentFirmwareText() const;
  std::string latestFirmwareText() const;
  // Texts longer than their 32-byte field are cut (the simulator's own use).
  void setFirmwareTexts(const std::string& current, const std::string& latest);
  bool mobileUploadAllowed() const { return bytes_[SettingsOffset::MobileUpload] == 2; }
  uint8_t forceMobileData() const { return bytes_[SettingsOffset::ForceMobileData]; }
  uint8_t alarmRecordSeconds() const { return bytes_[SettingsOffset::AlarmRecordSeconds]; }
  std::string alarmPhone(int index) const;  // 0 to 2
  // The number is cut to 15 bytes so the field always keeps its terminator.
  void setAlarmPhone(int index, const std::string& number);
  bool smsOn() const { return bytes_[SettingsOffset::SmsOn] != 0; }
  bool phoneCallOn() const { return bytes_[SettingsOffset::PhoneCallOn] != 0; }
  uint8_t callsPerAlarm() const { return bytes_[SettingsOffset::CallsPerAlarm]; }
  bool allDayAlarm() const { return bytes_[SettingsOffset::AllDayAlarm] != 0; }
  bool alarmSlotEnabled(int slot) const;  // 1 to 3

  bool operator==(const CameraSettings&) const = default;

 private:
  std::array<uint8_t, kSize> bytes_;
};

// The number a firmware text names: the text is split at '_' and the first
// part longer than one character that starts with 'V' gives the leading
// decimal digits of its rest ("ABC_V205_X" gives 205).  Nothing when no
// part qualifies, so the caller keeps its previous number.
std::optional<int> FirmwareNumberFromText(const std::string& text);

// "a.b.c" packed as a*65536 + b*256 + c; 0 unless there are exactly three parts.
uint32_t firmwareVersionNumber(const std::string& text);
// Firmware at or above this uses the three-period alarm schedule.
constexpr uint32_t threePeriodFirmware = 2 * 65536 + 2 * 256 + 71;
