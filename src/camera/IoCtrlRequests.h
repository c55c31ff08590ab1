#pragma once
// Builders of every request payload.  Each returns the request type with a
// zero-filled payload of the catalogue size, fields written little-endian at
// the offsets of IoCtrlRequestLayout.h.
// Builders that take text refuse (nothing, with a reason in *error) a text
// that does not fit its field, so nothing half-written is ever sent.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraSettings.h"
#include "camera/IoCtrlRequestLayout.h"
#include "camera/IoCtrlTypes.h"

struct IoCtrlRequest {
  uint32_t type = 0;
  std::vector<uint8_t> payload;
};

// Values carried by the single-value commands.
constexpr int32_t kRecordOnMotion = 103, kRecordOtherMode = 4;
constexpr int32_t kQualityHD = 2, kQualitySD = 3;
constexpr int32_t kMotionOnSensitivity = 50, kSoundOnSensitivity = 25;
constexpr int32_t kVideoUpsideDown = 3, kVideoNormal = 0;
constexpr int32_t kNightVisionAuto = 2;
constexpr uint8_t kRingAndVibrate = 1, kRingMute = 2;
constexpr int kUpdatePort = 8899;

IoCtrlRequest BuildGetSettingsReq();
IoCtrlRequest BuildListWifiApReq();
IoCtrlRequest BuildSetRecordModeReq(int32_t mode);
IoCtrlRequest BuildSetStreamQualityReq(int32_t quality);
IoCtrlRequest BuildSetMotionDetectReq(int32_t sensitivity);
IoCtrlRequest BuildSetVideoFlipReq(int32_t videoMode);
IoCtrlRequest BuildFormatStorageReq();
IoCtrlRequest BuildSetStatusLedReq(int32_t lightOff);
IoCtrlRequest BuildSetSoundDetectReq(int32_t sensitivity);
IoCtrlRequest BuildSetMotionNotifyReq(int32_t stopNotifying);
IoCtrlRequest BuildSetNightVisionReq(int32_t value);
IoCtrlRequest BuildSetRingModeReq(uint8_t mode);
IoCtrlRequest BuildSetForceMobileDataReq(int32_t force);
IoCtrlRequest BuildUpgradeStepReq(int32_t step);
IoCtrlRequest BuildSetAlarmRecordSecondsReq(int32_t seconds);
IoCtrlRequest BuildSetMobileUploadReq(int32_t allow);
IoCtrlRequest BuildSetAllDayAlarmReq();
// The same period repeated into all six slots.
IoCtrlRequest BuildSetAlarmPeriodsReq(int startHour, int startMinute, int endHour, int endMinute);
// slot 1 to 3 (any other slot is refused); minutes are always 0 on the
// three-period schedule.
std::optional<IoCtrlRequest> BuildSetAlarmSlotReq(int slot, bool enabled, int startHour,
                                                  int endHour);

// Encryption chosen from the password alone: 1 empty, 2 under 8 characters,
// 10 otherwise (characters as the user typed them, not UTF-8 bytes).
uint8_t WifiEncryptionForPassword(const std::string& utf8Password);
std::optional<IoCtrlRequest> BuildSetWifiReq(const std::string& ssid, const std::string& password,
                                             std::string* error);

// Switches (what 1 or 2, value 1 on / 0 off) and the call count (what 3,
// callCount 1 to 3), with the numbers the camera already holds.
IoCtrlRequest BuildSetAlarmPhoneReq(AlarmPhoneWhat what, uint8_t switchValue, uint8_t callCount,
                                    const CameraSettings& current);
// What 0: the first three numbers, each cut to 15 characters (and whole
// characters to 15 bytes); an empty number leaves its field zero.  A number
// that is not well-formed UTF-8 is refused.
std::optional<IoCtrlRequest> BuildSetAlarmPhoneNumbersReq(const std::vector<std::string>& numbers,
                                                          std::string* error);

// Time as seconds since 1970 UTC and the standard-time offset of the local
// zone (east positive, daylight saving taken out), both at `now`.
IoCtrlRequest BuildSyncTimeReq(std::time_t now);
int StandardTimeOffsetMinutes(std::time_t now);

// The new name at offset 144; a name that does not fit the payload is refused.
std::optional<IoCtrlRequest> BuildSetCameraNameReq(const std::string& name, std::string* error);

// The URL the camera fetches its firmware from: the beta path for Kestro
// cameras (kestroLine), the release path for the others.
std::string UpgradeUrlFor(const std::string& updateHost, bool kestroLine);
// URL length in characters and the server's dotted IPv4 address; an address
// that is not dotted IPv4 text is refused.
std::optional<IoCtrlRequest> BuildUpgradeFromServerReq(const std::string& updateUrl,
                                                       const std::string& serverAddress,
                                                       std::string* error);

// Characters as a wide (UTF-16) string counts them.
size_t Utf16Length(const std::string& utf8);
// Whether every lead byte has its continuation bytes and no continuation
// byte stands alone: what the two counts here rely on.  (The catalogue has no
// dependencies, so the full check of util/TextConvert is not reachable.)
bool IsWholeUtf8Characters(const std::string& utf8);
// The longest prefix of at most maxChars characters, never splitting one.
std::string Utf8Prefix(const std::string& utf8, size_t maxChars);
