/*
 * Implements the simulated camera's IOCtrl behaviour on top of a CameraSettings record. The
 * constructor fills the record, Wi-Fi networks, SD card and upgrade settings from the camera's
 * JSON. Handle then takes the one mutex and dispatches each request in HandleLocked. That updates
 * the record or reports side effects through SimCameraActions, and ApplyFault then alters the
 * answers. Time comes only from clock_, which drives both SD formatting and the upgrade steps, and
 * Restarted completes an upgrade once the camera is back.
 */
#include "SimCommandHandler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "camera/IoCtrlRequestLayout.h"
#include "camera/IoCtrlRequests.h"
#include "camera/IoCtrlTypes.h"
#include "camera/PayloadBytes.h"
#include "util/Hex.h"
#include "util/Log.h"

namespace {

// Uses fallback when the value is not an object or lacks the key. Only the low 8 bits are kept, so
// 300 becomes 44.
uint8_t Byte(const Json::Value& v, const char* key, int fallback) {
  return static_cast<uint8_t>(v.isObject() && v.isMember(key) ? v[key].asInt() : fallback);
}

// "hex" holds a whole record to start from, for worlds that replay a real one.
void LoadHexRecord(const std::string& hex, CameraSettings& record) {
  // A wrong length leaves the record as it was. A bad digit resets the whole record to a default
  // CameraSettings, dropping the bytes already copied.
  if (hex.size() != 2 * CameraSettings::kSize) {
    WriteLog("sim camera: settings hex must have %zu digits, ignored", 2 * CameraSettings::kSize);
    return;
  }
  for (size_t i = 0; i < CameraSettings::kSize; ++i) {
    int hi = HexDigitValue(hex[2 * i]), lo = HexDigitValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      WriteLog("sim camera: settings hex has a bad digit at %zu, ignored", 2 * i);
      record = CameraSettings();
      return;
    }
    // Two hex digits per byte, high digit first: "1f" gives 31.
    record.setByte(i, uint8_t(hi * 16 + lo));
  }
}

void LoadSettings(const Json::Value& s, CameraSettings& r) {
  using namespace SettingsOffset;
  if (s.isObject() && s.isMember("hex")) LoadHexRecord(s["hex"].asString(), r);
  // base depends only on whether a "hex" key is present, not on whether it loaded. With any "hex",
  // the factory values below are skipped and only keys given explicitly change the record.
  bool base = !(s.isObject() && s.isMember("hex"));
  // Without a full record the camera starts from a plausible factory state.
  auto set = [&](size_t offset, const char* key, int fallback) {
    if (s.isObject() && s.isMember(key))
      r.setByte(offset, uint8_t(s[key].asInt()));
    else if (base)
      r.setByte(offset, uint8_t(fallback));
  };
  set(RecordMode, "recordMode", kRecordOtherMode);
  set(VideoMode, "videoMode", 0);
  set(StatusLedOff, "statusLedOff", 0);
  set(NightVision, "nightVision", 1);
  set(MotionNotifyOff, "motionNotifyOff", 0);
  set(MotionSensitivity, "motionSensitivity", kMotionOnSensitivity);
  set(SoundSensitivity, "soundSensitivity", 0);
  set(RingMode, "ringMode", kRingAndVibrate);
  set(MobileUpload, "mobileUpload", 1);
  set(ForceMobileData, "forceMobileData", 2);
  set(AlarmRecordSeconds, "alarmRecordSeconds", 10);
  set(SmsOn, "sms", 0);
  set(PhoneCallOn, "phoneCall", 0);
  set(CallsPerAlarm, "callsPerAlarm", 1);
  set(AllDayAlarm, "allDayAlarm", 1);
  // Only the first three slot entries are read; missing entries keep the record's bytes even
  // without hex.
  const Json::Value& slots = s.isObject() ? s["alarmSlots"] : Json::Value();
  for (int i = 0; i < 3; ++i)
    if (slots.isArray() && Json::ArrayIndex(i) < slots.size())
      r.setByte(AlarmSlotEnabled + size_t(i), uint8_t(slots[i].asInt()));
  const Json::Value& periods = s.isObject() ? s["alarmPeriods"] : Json::Value();
  // Each period needs exactly four numbers; otherwise, without hex, it becomes {0, 0, 23, 59}.
  for (int i = 0; i < kAlarmPeriodCount; ++i) {
    if (periods.isArray() && Json::ArrayIndex(i) < periods.size() && periods[i].size() == 4) {
      const Json::Value& p = periods[i];
      r.setAlarmPeriod(i, AlarmPeriod{uint8_t(p[0].asInt()), uint8_t(p[1].asInt()),
                                      uint8_t(p[2].asInt()), uint8_t(p[3].asInt())});
    } else if (base) {
      r.setAlarmPeriod(i, AlarmPeriod{0, 0, 23, 59});
    }
  }
  const Json::Value& phones = s.isObject() ? s["alarmPhones"] : Json::Value();
  for (int i = 0; i < 3; ++i)
    if (phones.isArray() && Json::ArrayIndex(i) < phones.size())
      r.setAlarmPhone(i, phones[i].asString());
  // Firmware texts are rewritten when there is no hex record or either key is given, and a missing
  // key keeps the record's text. Without hex, an empty current text gets the default and an empty
  // latest text copies current.
  if (base || (s.isObject() && (s.isMember("firmware") || s.isMember("latestFirmware")))) {
    std::string current = s.isObject() && s.isMember("firmware") ? s["firmware"].asString()
                                                                  : r.currentFirmwareText();
    std::string latest = s.isObject() && s.isMember("latestFirmware")
                             ? s["latestFirmware"].asString()
                             : r.latestFirmwareText();
    if (base && current.empty()) current = "RVK_V205_0101";
    if (base && latest.empty()) latest = current;
    r.setFirmwareTexts(current, latest);
  }
  if (s.isObject() && s.isMember("kestroFirmware"))
    r.setKestroFirmwareNumber(firmwareVersionNumber(s["kestroFirmware"].asString()));
}

// The four-byte status payload most answers carry; ok() sends 0.
std::vector<uint8_t> Int32Answer(int32_t value) {
  std::vector<uint8_t> p(4, 0);
  PutI32(p.data(), value);
  return p;
}

}  // namespace

SimCommandHandler::SimCommandHandler(const Json::Value& camera, std::function<int64_t()> clock)
    : clock_(std::move(clock)) {
  // An empty clock falls back to the steady clock in milliseconds.
  if (!clock_)
    clock_ = [] {
      using namespace std::chrono;
      return int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
  LoadSettings(camera.isObject() ? camera["settings"] : Json::Value(), record_);
  const Json::Value& sd = camera.isObject() ? camera["sdCard"] : Json::Value();
  if (sd.isObject()) {
    // SD sizes and format time change only when "sdCard" is an object; a negative formatMs is
    // raised to 0.
    record_.setSdSizes(sd.get("totalMB", 0).asUInt(), sd.get("freeMB", 0).asUInt());
    formatMs_ = std::max(0, sd.get("formatMs", 3000).asInt());
  }

  const Json::Value& wifi = camera.isObject() ? camera["wifi"] : Json::Value();
  if (wifi.isObject()) {
    for (const Json::Value& n : wifi["networks"]) {
      if (!n.isObject()) continue;
      Network net;
      net.ssid = n.get("ssid", "").asString();
      net.password = n.get("password", "").asString();
      // Without a given encryption, a network with no password gets 1 and one with a password 10.
      // Networks with an empty SSID are skipped.
      net.encryption = Byte(n, "encryption", net.password.empty() ? 1 : 10);
      net.signal = Byte(n, "signal", 80);
      if (!net.ssid.empty()) networks_.push_back(net);
    }
    connectedSsid_ = wifi.get("connected", "").asString();
    rejoinAfterMs_ = wifi.get("rejoinAfterMs", 3000).asInt();
  }

  const Json::Value& up = camera.isObject() ? camera["upgrade"] : Json::Value();
  // Read after LoadSettings, so by default an upgrade brings the record's latest firmware text and
  // its current firmware number.
  upgradeFirmwareText_ = record_.latestFirmwareText();
  upgradeKestroNumber_ = record_.kestroFirmwareNumber();
  upgrade_.SetBehaviour(SimUpgrade::FromJson(up));
  if (up.isObject()) {
    if (up.isMember("firmware")) upgradeFirmwareText_ = up["firmware"].asString();
    if (up.isMember("kestroFirmware"))
      upgradeKestroNumber_ = firmwareVersionNumber(up["kestroFirmware"].asString());
  }
}

// A due format shows as finished in the returned copy. formatDoneAt_ stays set until the next
// Handle applies it to record_.
std::vector<uint8_t> SimCommandHandler::SettingsRecord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  CameraSettings record = record_;
  FinishFormatIfDue(record);
  return std::vector<uint8_t>(record.data(), record.data() + CameraSettings::kSize);
}

void SimCommandHandler::FinishFormatIfDue(CameraSettings& record) const {
  // Does nothing with no format running (-1) or before its end time; otherwise free space is set
  // to total. The pending time is cleared only when applied to record_ itself.
  if (formatDoneAt_ < 0 || clock_() < formatDoneAt_) return;
  record.setSdSizes(record.sdTotalMB(), record.sdTotalMB());
  if (&record == &record_) formatDoneAt_ = -1;
}

void SimCommandHandler::InjectFault(SimAnswerFault fault, int count, int delayMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces any fault already set, together with its remaining count.
  fault_ = fault;
  faultCount_ = count;
  faultDelayMs_ = delayMs;
}

int64_t SimCommandHandler::LastSyncTime() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return syncTime_;
}
int SimCommandHandler::LastSyncOffsetMinutes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return syncOffsetMinutes_;
}
std::string SimCommandHandler::NameSetByClient() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nameFromClient_;
}
std::string SimCommandHandler::ConnectedSsid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectedSsid_;
}

std::vector<SimIoAnswer> SimCommandHandler::Handle(uint32_t type,
                                                   const std::vector<uint8_t>& payload,
                                                   SimCameraActions& actions) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Handling and fault application share one lock, so an injected fault never applies to part of a
  // request's answers.
  std::vector<SimIoAnswer> answers = HandleLocked(type, payload, actions);
  ApplyFault(answers);
  return answers;
}

void SimCommandHandler::ApplyFault(std::vector<SimIoAnswer>& answers) {
  // A request with no answers leaves the fault and its count untouched, as for unknown or
  // truncated commands and silent upgrade steps.
  if (fault_ == SimAnswerFault::None || answers.empty()) return;
  for (SimIoAnswer& a : answers) {
    switch (fault_) {
      case SimAnswerFault::Delay: a.delayMs += faultDelayMs_; break;
      // Halves the payload: a 4-byte status becomes 2 bytes.
      case SimAnswerFault::Short: a.payload.resize(a.payload.size() / 2); break;
      case SimAnswerFault::Long: a.payload.resize(a.payload.size() + 64, 0xEE); break;
      case SimAnswerFault::WrongType: a.type |= 0x10000; break;
      default: break;
    }
  }
  if (fault_ == SimAnswerFault::Drop) answers.clear();
  // One count is used per answered request, however many answers it produced. A count of 0 or less
  // never reaches zero here, so the fault stays until replaced.
  if (faultCount_ > 0 && --faultCount_ == 0) fault_ = SimAnswerFault::None;
}

std::vector<SimIoAnswer> SimCommandHandler::HandleLocked(uint32_t type,
                                                         const std::vector<uint8_t>& payload,
                                                         SimCameraActions& actions) {
  using namespace SettingsOffset;
  // Unknown types and payloads shorter than the request's layout get no answer at all.
  const IoCtrlRequestInfo* info = FindIoCtrlRequest(type);
  if (!info) {
    WriteLog("sim camera: unknown command 0x%x ignored", type);
    return {};
  }
  if (payload.size() < info->size) {
    // A real camera drops a truncated command without a word.
    WriteLog("sim camera: %s with %zu bytes, needs %zu; ignored", info->name, payload.size(),
             info->size);
    return {};
  }
  // A format whose time has passed is completed first, so every request below sees the empty card.
  FinishFormatIfDue(record_);
  const uint8_t* p = payload.data();
  const uint32_t answer = answerTypeOf(type);
  // The common reply: the request's answer type with a zero status.
  auto ok = [&]() { return std::vector<SimIoAnswer>{SimIoAnswer{answer, Int32Answer(0)}}; };

  switch (type) {
    case GetSettingsReq:
      return {SimIoAnswer{answer, std::vector<uint8_t>(record_.data(),
                                                       record_.data() + CameraSettings::kSize)}};
    case SetStreamQualityReq: {
      // Values other than the HD and SD codes leave streamQuality at -1 but are still answered OK.
      int32_t q = DecodeChannelValue(p);
      if (q == kQualityHD) actions.streamQuality = 1;
      if (q == kQualitySD) actions.streamQuality = 0;
      return ok();
    }
    case SetRecordModeReq: record_.setByte(RecordMode, uint8_t(DecodeChannelValue(p))); return ok();
    case SetMotionDetectReq:
      record_.setByte(MotionSensitivity, uint8_t(DecodeChannelValue(p)));
      return ok();
    case SetVideoFlipReq: record_.setByte(VideoMode, uint8_t(DecodeChannelValue(p))); return ok();
    case SetStatusLedReq: record_.setByte(StatusLedOff, uint8_t(DecodeSingleValue(p))); return ok();
    case SetSoundDetectReq:
      record_.setByte(SoundSensitivity, uint8_t(DecodeChannelValue(p)));
      return ok();
    case SetMotionNotifyReq: record_.setByte(MotionNotifyOff, uint8_t(DecodeSingleValue(p))); return ok();
    case SetNightVisionReq: record_.setByte(NightVision, uint8_t(DecodeSingleValue(p))); return ok();
    case SetAlarmRecordSecondsReq:
      record_.setByte(AlarmRecordSeconds, uint8_t(DecodeSingleValue(p)));
      return ok();
    case SetMobileUploadReq:
      // Stored as 2 for a non-zero value and 1 for zero, not the raw value.
      record_.setByte(MobileUpload, DecodeSingleValue(p) != 0 ? 2 : 1);
      return ok();
    case SetRingModeReq:
      record_.setByte(RingMode, p[RequestOffset::RingMode]);
      // Ring mode answers with a single zero byte instead of the four-byte status.
      return {SimIoAnswer{answer, std::vector<uint8_t>{0}}};
    case FormatStorageReq: {
      // The card is empty, and the camera answers, once the format has run.
      formatDoneAt_ = clock_() + formatMs_;
      auto answers = ok();
      answers[0].delayMs = formatMs_;
      return answers;
    }
    case SetAlarmPeriodsReq: {
      const auto periods = DecodeAlarmPeriods(p);
      for (int i = 0; i < kAlarmPeriodCount; ++i) record_.setAlarmPeriod(i, periods[size_t(i)]);
      return ok();
    }
    // Turns the all-day alarm on whatever the payload holds.
    case SetAllDayAlarmReq: record_.setByte(AllDayAlarm, 1); return ok();
    case SetAlarmSlot1Req:
    case SetAlarmSlot2Req:
    case SetAlarmSlot3Req: {
      // Slots 1 to 3 map to indices 0 to 2, which also select the alarm period written.
      int slot = type == SetAlarmSlot1Req ? 0 : type == SetAlarmSlot2Req ? 1 : 2;
      const AlarmSlotFields fields = DecodeAlarmSlot(p);
      record_.setByte(AlarmSlotEnabled + size_t(slot), fields.enabled ? 1 : 0);
      record_.setAlarmPeriod(slot, fields.period);
      record_.setByte(AllDayAlarm, 0);  // a slot schedule replaces the all-day alarm
      return ok();
    }
    case SetAlarmPhoneReq: {
      const AlarmPhoneFields fields = DecodeSetAlarmPhone(p);
      // Any other kind of field changes nothing but is still answered OK.
      if (fields.what == AlarmPhoneNumbers)
        for (int i = 0; i < 3; ++i) record_.setAlarmPhone(i, fields.numbers[size_t(i)]);
      else if (fields.what == AlarmPhoneSms)
        record_.setByte(SmsOn, fields.switchValue);
      else if (fields.what == AlarmPhoneCall)
        record_.setByte(PhoneCallOn, fields.switchValue);
      else if (fields.what == AlarmPhoneCallCount)
        record_.setByte(CallsPerAlarm, fields.callCount);
      return ok();
    }
    case SyncTimeReq: {
      const SyncTimeFields fields = DecodeSyncTime(p);
      syncTime_ = fields.seconds;
      syncOffsetMinutes_ = fields.offsetMinutes;
      return ok();
    }
    case SetCameraNameReq:
      nameFromClient_ = DecodeCameraName(p, payload.size());
      return ok();
    case SetForceMobileDataReq:
      // While the record holds 2, the request is answered but ignored. Otherwise it stores 0 or 1
      // and asks for the link to drop and rejoin after rejoinAfterMs_.
      if (record_.forceMobileData() != 2) {
        record_.setByte(ForceMobileData, DecodeSingleValue(p) ? 1 : 0);
        actions.dropLinkAndRejoin = true;
        actions.rejoinAfterMs = rejoinAfterMs_;
      }
      return ok();
    case ListWifiApReq: {
      std::vector<WifiApEntry> list;
      for (const Network& n : networks_)
        list.push_back(WifiApEntry{n.ssid, 1, n.encryption, n.signal,
                                   uint8_t(n.ssid == connectedSsid_ ? 1 : 0)});
      return {SimIoAnswer{answer, EncodeWifiApList(list)}};
    }
    case SetWifiReq: return {HandleSetWifi(payload, actions)};
    case UpgradeStepReq: return HandleUpgradeStep(DecodeSingleValue(p), actions);
    case UpgradeFromServerReq: return HandleUpgradeFromServer(actions);
    // Known requests without a case here get a plain OK.
    default: return ok();
  }
}

SimIoAnswer SimCommandHandler::HandleSetWifi(const std::vector<uint8_t>& payload,
                                             SimCameraActions& actions) {
  const WifiFields wanted = DecodeSetWifi(payload.data());
  const std::string& ssid = wanted.ssid;
  // The camera takes the change, leaves its network and tries the new one;
  // with a wrong password it fails there and comes back on the old one.
  actions.dropLinkAndRejoin = true;
  actions.rejoinAfterMs = rejoinAfterMs_;
  for (const Network& n : networks_) {
    // A known SSID with a different password still gets OK, but connectedSsid_ stays on the old
    // network.
    if (n.ssid == ssid && n.password != wanted.password) return SimIoAnswer{SetWifiResp, Int32Answer(0)};
  }
  bool known = false;
  for (const Network& n : networks_) known = known || n.ssid == ssid;
  // An unknown SSID is accepted with any password and listed with signal 60.
  if (!known) networks_.push_back(Network{ssid, wanted.password, wanted.encryption, 60});
  // The answer leaves before the link drops; the camera then joins the new
  // network and the next list shows it connected.
  connectedSsid_ = ssid;
  return SimIoAnswer{SetWifiResp, Int32Answer(0)};
}

void SimCommandHandler::FinishUpgrade() {
  // Current and latest firmware both become the upgrade text.
  record_.setFirmwareTexts(upgradeFirmwareText_, upgradeFirmwareText_);
  record_.setKestroFirmwareNumber(upgradeKestroNumber_);
}

std::vector<SimIoAnswer> SimCommandHandler::HandleUpgradeStep(int32_t step, SimCameraActions& actions) {
  // upgrade_ picks the reply from the step and the clock and may request a reboot through actions.
  // No status means no answer.
  const auto status = upgrade_.Step(step, clock_(), &actions.reboot);
  if (!status) return {};
  return {SimIoAnswer{UpgradeStepResp, Int32Answer(*status)}};
}

std::vector<SimIoAnswer> SimCommandHandler::HandleUpgradeFromServer(SimCameraActions& actions) {
  const auto result = upgrade_.Server(clock_(), &actions.reboot);
  if (!result) return {};
  // A 24-byte zeroed payload with only the result byte set.
  std::vector<uint8_t> p(24, 0);
  p[kUpgradeFromServerResultOffset] = *result;
  return {SimIoAnswer{UpgradeFromServerResp, p}};
}

uint32_t SimCommandHandler::Restarted() {
  std::lock_guard<std::mutex> lock(mutex_);
  // With no upgrade running, a restart changes nothing, and 0 keeps the reported firmware.
  if (!upgrade_.Running()) return 0;
  upgrade_.Restarted();
  FinishUpgrade();
  return upgradeKestroNumber_;
}

SimUpgradeBehaviour SimCommandHandler::UpgradeBehaviour() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgrade_.Behaviour();
}

void SimCommandHandler::SetUpgradeBehaviour(const SimUpgradeBehaviour& behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  upgrade_.SetBehaviour(behaviour);
}
