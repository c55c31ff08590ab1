#pragma once
// IOCtrl message types exchanged with a camera, their payload sizes and the
// rule that pairs a request with its answer.  The numbers, sizes and layouts
// are a wire format shared with the camera firmware and must never change.
// Qt-free and dependency-free: the simulated camera uses the same module.
#include <cstddef>
#include <cstdint>

enum IoCtrlType : uint32_t {
  SetRecordModeReq = 0x310,
  SetRecordModeResp = 0x311,
  SetStreamQualityReq = 0x320,
  SetStreamQualityResp = 0x321,
  SetMotionDetectReq = 0x324,
  SetMotionDetectResp = 0x325,
  ListWifiApReq = 0x340,
  ListWifiApResp = 0x341,
  SetWifiReq = 0x342,
  SetWifiResp = 0x343,
  SetVideoFlipReq = 0x370,
  SetVideoFlipResp = 0x371,
  FormatStorageReq = 0x380,
  FormatStorageResp = 0x381,
  UpgradeFromServerReq = 0x781,
  UpgradeFromServerResp = 0x782,
  SetAlarmPeriodsReq = 0x801,
  SetAlarmPeriodsResp = 0x802,
  SetStatusLedReq = 0x809,
  SetStatusLedResp = 0x810,
  SetSoundDetectReq = 0x813,
  SetSoundDetectResp = 0x814,
  SetMotionNotifyReq = 0x831,
  SetMotionNotifyResp = 0x832,
  SetNightVisionReq = 0x835,
  SetNightVisionResp = 0x836,
  GetSettingsReq = 0x841,
  GetSettingsResp = 0x842,
  SetRingModeReq = 0x849,
  SetRingModeResp = 0x850,
  SetCameraNameReq = 0x903,
  SetCameraNameResp = 0x904,
  SetForceMobileDataReq = 0x945,
  SetForceMobileDataResp = 0x946,
  UpgradeStepReq = 0x947,
  UpgradeStepResp = 0x948,
  SetAlarmPhoneReq = 0x953,
  SetAlarmPhoneResp = 0x954,
  SyncTimeReq = 0x955,
  SyncTimeResp = 0x956,
  SetAlarmRecordSecondsReq = 0x957,
  SetAlarmRecordSecondsResp = 0x958,
  SetMobileUploadReq = 0x963,
  SetMobileUploadResp = 0x964,
  SetAllDayAlarmReq = 0x1003,
  SetAllDayAlarmResp = 0x1004,
  SetAlarmSlot1Req = 0x1007,
  SetAlarmSlot1Resp = 0x1008,
  SetAlarmSlot2Req = 0x1009,
  SetAlarmSlot2Resp = 0x1010,
  SetAlarmSlot3Req = 0x1011,
  SetAlarmSlot3Resp = 0x1012,
};

// The settings window's answer thread gets the Wi-Fi list under this message
// number instead of its answer type; every other answer travels as its type.
constexpr uint32_t kWifiListMessage = 0x101;

// Seconds an answer may take.  A Wi-Fi change takes the camera off its
// network, so its answer rarely comes and must never raise a time-out notice.
constexpr int kDefaultAnswerTimeout = 8;
constexpr int kSetWifiAnswerTimeout = 10000;

// T + 7 when that is a multiple of 16, else T + 1.
constexpr uint32_t answerTypeOf(uint32_t requestType) {
  return (requestType + 7) % 16 == 0 ? requestType + 7 : requestType + 1;
}

// One row of the catalogue.
struct IoCtrlRequestInfo {
  uint32_t type;
  const char* name;      // e.g. "SetWifiReq"
  size_t size;           // payload bytes
  const char* answerName;
};

// Every request the client sends, in order of type number.
const IoCtrlRequestInfo* IoCtrlCatalogue(size_t* count);
// The row of a request type, or null when the type is not a catalogue request.
const IoCtrlRequestInfo* FindIoCtrlRequest(uint32_t type);
// The row whose request or answer carries this name ("SetWifiReq",
// "SetWifiResp"); null when unknown.  *isAnswer tells which one matched.
const IoCtrlRequestInfo* FindIoCtrlByName(const char* name, bool* isAnswer);
// The time-out a request is sent with.
int AnswerTimeoutOf(uint32_t requestType);
