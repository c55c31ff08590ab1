/*
 * Holds the table of requests that the client sends and looks rows up in it by type or by name.
 * Each row gives a request's type, its name, its payload size in bytes and its answer's name. The
 * builders size their payloads from this table, and the layout decoders expect payloads of at
 * least these sizes. Every lookup scans the rows in table order and returns a pointer into the
 * static table.
 */
#include "camera/IoCtrlTypes.h"

#include <cstring>
#include <iterator>

namespace {

// Sizes are whole payloads in bytes. For example, SetAlarmPeriodsReq's 24 is six four-byte
// periods, and each alarm slot's 5 is the enabled byte plus one period.
const IoCtrlRequestInfo kCatalogue[] = {
    {SetRecordModeReq, "SetRecordModeReq", 12, "SetRecordModeResp"},
    {SetStreamQualityReq, "SetStreamQualityReq", 8, "SetStreamQualityResp"},
    {SetMotionDetectReq, "SetMotionDetectReq", 8, "SetMotionDetectResp"},
    {ListWifiApReq, "ListWifiApReq", 4, "ListWifiApResp"},
    {SetWifiReq, "SetWifiReq", 76, "SetWifiResp"},
    {SetVideoFlipReq, "SetVideoFlipReq", 8, "SetVideoFlipResp"},
    {FormatStorageReq, "FormatStorageReq", 8, "FormatStorageResp"},
    {UpgradeFromServerReq, "UpgradeFromServerReq", 520, "UpgradeFromServerResp"},
    {SetAlarmPeriodsReq, "SetAlarmPeriodsReq", 24, "SetAlarmPeriodsResp"},
    {SetStatusLedReq, "SetStatusLedReq", 4, "SetStatusLedResp"},
    {SetSoundDetectReq, "SetSoundDetectReq", 8, "SetSoundDetectResp"},
    {SetMotionNotifyReq, "SetMotionNotifyReq", 4, "SetMotionNotifyResp"},
    {SetNightVisionReq, "SetNightVisionReq", 4, "SetNightVisionResp"},
    {GetSettingsReq, "GetSettingsReq", 4, "GetSettingsResp"},
    {SetRingModeReq, "SetRingModeReq", 1, "SetRingModeResp"},
    {SetCameraNameReq, "SetCameraNameReq", 272, "SetCameraNameResp"},
    {SetForceMobileDataReq, "SetForceMobileDataReq", 4, "SetForceMobileDataResp"},
    {UpgradeStepReq, "UpgradeStepReq", 4, "UpgradeStepResp"},
    {SetAlarmPhoneReq, "SetAlarmPhoneReq", 60, "SetAlarmPhoneResp"},
    {SyncTimeReq, "SyncTimeReq", 64, "SyncTimeResp"},
    {SetAlarmRecordSecondsReq, "SetAlarmRecordSecondsReq", 4, "SetAlarmRecordSecondsResp"},
    {SetMobileUploadReq, "SetMobileUploadReq", 4, "SetMobileUploadResp"},
    {SetAllDayAlarmReq, "SetAllDayAlarmReq", 4, "SetAllDayAlarmResp"},
    {SetAlarmSlot1Req, "SetAlarmSlot1Req", 5, "SetAlarmSlot1Resp"},
    {SetAlarmSlot2Req, "SetAlarmSlot2Req", 5, "SetAlarmSlot2Resp"},
    {SetAlarmSlot3Req, "SetAlarmSlot3Req", 5, "SetAlarmSlot3Resp"},
};

}  // namespace

const IoCtrlRequestInfo* IoCtrlCatalogue(size_t* count) {
  *count = std::size(kCatalogue);
  return kCatalogue;
}

const IoCtrlRequestInfo* FindIoCtrlRequest(uint32_t type) {
  // A linear scan where the first row with the type wins; an unknown type gives null.
  for (const auto& row : kCatalogue)
    if (row.type == type) return &row;
  return nullptr;
}

const IoCtrlRequestInfo* FindIoCtrlByName(const char* name, bool* isAnswer) {
  if (!name) return nullptr;
  // The request name and the answer name are compared in the same row, so the first row naming
  // either one wins. isAnswer may be null, and then nothing is reported through it.
  for (const auto& row : kCatalogue) {
    if (std::strcmp(row.name, name) == 0) {
      if (isAnswer) *isAnswer = false;
      return &row;
    }
    if (std::strcmp(row.answerName, name) == 0) {
      if (isAnswer) *isAnswer = true;
      return &row;
    }
  }
  return nullptr;
}

int AnswerTimeoutOf(uint32_t requestType) {
  // Only SetWifiReq gets its own wait; every other type, unknown ones included, uses the default.
  return requestType == SetWifiReq ? kSetWifiAnswerTimeout : kDefaultAnswerTimeout;
}
