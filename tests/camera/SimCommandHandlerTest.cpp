// The simulated camera's command semantics: every setter changes its byte of
// the settings record and answers with its answer type.
#include <gtest/gtest.h>

#include "SimCommandHandler.h"
#include "camera/IoCtrlRequests.h"
#include "camera/PayloadBytes.h"

namespace {

// Parses the JSON text of a simulated world. A parse error fails the test, prints the reader's
// errors, and still returns whatever was parsed.
Json::Value World(const char* text) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(b.newCharReader());
  EXPECT_TRUE(reader->parse(text, text + strlen(text), &v, &errors)) << errors;
  return v;
}

// The default world: firmware texts, three alarm phone slots with the last one empty, an SD card,
// two known networks with HomeNet joined and a 2500 ms rejoin delay, and an upgrade target
// version.
const char* kCamera = R"({
  "settings": { "firmware": "RVK_V205_1", "latestFirmware": "RVK_V206_1",
                "forceMobileData": 0, "alarmPhones": ["111", "222", ""] },
  "sdCard": { "totalMB": 30000, "freeMB": 1000 },
  "wifi": { "connected": "HomeNet", "rejoinAfterMs": 2500,
            "networks": [ { "ssid": "HomeNet", "password": "secret123", "encryption": 10 },
                          { "ssid": "Guest", "password": "", "signal": 40 } ] },
  "upgrade": { "kestroFirmware": "2.2.80" }
})";

// Wraps a handler built from a world for requests that expect exactly one answer.
struct Sim {
  explicit Sim(const char* json = kCamera) : handler(World(json)) {}
  SimIoAnswer One(const IoCtrlRequest& r) {
    // Actions are reset before every request, so a test sees only what this request asked the
    // camera to do.
    actions = SimCameraActions{};
    auto answers = handler.Handle(r.type, r.payload, actions);
    EXPECT_EQ(answers.size(), 1u);
    // When no answer comes, type 0 with an empty payload is returned, so the test continues after
    // the failed expectation.
    return answers.empty() ? SimIoAnswer{0, {}} : answers[0];
  }
  CameraSettings Record() {
    auto raw = handler.SettingsRecord();
    // Decodes the handler's current settings record. The result is dereferenced without a check.
    return *CameraSettings::FromPayload(raw.data(), raw.size());
  }
  SimCommandHandler handler;
  SimCameraActions actions;
};

TEST(SimCommands, SettersChangeTheirByteAndAnswerWithTheirType) {
  // Each case names a request, the byte of the settings record it should change, and the value
  // that byte should then hold.
  struct Case {
    const char* name;
    IoCtrlRequest request;
    size_t offset;
    uint8_t value;
  } cases[] = {
      {"record mode", BuildSetRecordModeReq(kRecordOnMotion), SettingsOffset::RecordMode, 103},
      {"flip", BuildSetVideoFlipReq(kVideoUpsideDown), SettingsOffset::VideoMode, 3},
      {"led", BuildSetStatusLedReq(1), SettingsOffset::StatusLedOff, 1},
      {"infrared", BuildSetNightVisionReq(0), SettingsOffset::NightVision, 0},
      {"notify", BuildSetMotionNotifyReq(1), SettingsOffset::MotionNotifyOff, 1},
      {"motion", BuildSetMotionDetectReq(0), SettingsOffset::MotionSensitivity, 0},
      {"sound", BuildSetSoundDetectReq(25), SettingsOffset::SoundSensitivity, 25},
      {"ring", BuildSetRingModeReq(kRingMute), SettingsOffset::RingMode, 2},
      {"upload", BuildSetMobileUploadReq(1), SettingsOffset::MobileUpload, 2},
      {"seconds", BuildSetAlarmRecordSecondsReq(15), SettingsOffset::AlarmRecordSeconds, 15},
      {"sms", BuildSetAlarmPhoneReq(AlarmPhoneSms, 1, 0, CameraSettings()), SettingsOffset::SmsOn, 1},
      {"call", BuildSetAlarmPhoneReq(AlarmPhoneCall, 1, 0, CameraSettings()),
       SettingsOffset::PhoneCallOn, 1},
      {"calls", BuildSetAlarmPhoneReq(AlarmPhoneCallCount, 1, 3, CameraSettings()),
       SettingsOffset::CallsPerAlarm, 3},
      {"slot2", *BuildSetAlarmSlotReq(2, true, 7, 9), SettingsOffset::AlarmSlotEnabled + 1, 1},
  };
  for (const auto& c : cases) {
    Sim sim;
    // The byte must differ before the request, or the case would pass without any change being
    // made.
    EXPECT_NE(sim.Record().byteAt(c.offset), c.value) << c.name << " starts elsewhere";
    SimIoAnswer a = sim.One(c.request);
    // The answer type is derived from the request type with answerTypeOf, and its payload must not
    // be empty.
    EXPECT_EQ(a.type, answerTypeOf(c.request.type)) << c.name;
    EXPECT_FALSE(a.payload.empty()) << c.name;
    EXPECT_EQ(sim.Record().byteAt(c.offset), c.value) << c.name;
  }
}

TEST(SimCommands, SettingsAndSchedulesAndStorage) {
  Sim sim;
  SimIoAnswer s = sim.One(BuildGetSettingsReq());
  EXPECT_EQ(s.type, uint32_t(GetSettingsResp));
  // A full settings answer is 460 bytes.
  ASSERT_EQ(s.payload.size(), 460u);
  auto rec = sim.Record();
  EXPECT_EQ(rec.currentFirmwareText(), "RVK_V205_1");
  EXPECT_EQ(rec.alarmPhone(1), "222");

  sim.One(BuildSetAlarmPeriodsReq(8, 0, 18, 0));
  // The periods request sets all six alarm periods to 8:00 to 18:00.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sim.Record().alarmPeriod(i), (AlarmPeriod{8, 0, 18, 0}));
  sim.One(*BuildSetAlarmSlotReq(3, true, 20, 23));
  // Slot 3 changes period index 2 only, with whole hours. After that the record no longer reports
  // all-day alarm until SetAllDayAlarm is sent.
  EXPECT_EQ(sim.Record().alarmPeriod(2), (AlarmPeriod{20, 0, 23, 0}));
  EXPECT_FALSE(sim.Record().allDayAlarm());
  sim.One(BuildSetAllDayAlarmReq());
  EXPECT_TRUE(sim.Record().allDayAlarm());

  sim.One(*BuildSetAlarmPhoneNumbersReq({"999", "", "777"}, nullptr));
  EXPECT_EQ(sim.Record().alarmPhone(0), "999");
  // An empty string clears its phone slot while the slots on either side are set.
  EXPECT_EQ(sim.Record().alarmPhone(1), "");
  EXPECT_EQ(sim.Record().alarmPhone(2), "777");


  sim.One(BuildSyncTimeReq(1782937800));
  // The handler keeps the last synced time and the last name the client set, and tests read them
  // back here.
  EXPECT_EQ(sim.handler.LastSyncTime(), 1782937800);
  std::string error;
  EXPECT_EQ(sim.One(*BuildSetCameraNameReq("Porch", &error)).type, uint32_t(SetCameraNameResp));
  EXPECT_EQ(sim.handler.NameSetByClient(), "Porch");
}

TEST(SimCommands, StreamQualityAndMobileLinkAskTheCameraToAct) {
  Sim sim;
  sim.One(BuildSetStreamQualityReq(kQualitySD));
  // Quality requests become actions, not record changes: SD asks for stream quality 0 and HD for
  // 1.
  EXPECT_EQ(sim.actions.streamQuality, 0);
  sim.One(BuildSetStreamQualityReq(kQualityHD));
  EXPECT_EQ(sim.actions.streamQuality, 1);
  sim.One(BuildSetForceMobileDataReq(1));
  EXPECT_TRUE(sim.actions.dropLinkAndRejoin);
  EXPECT_EQ(sim.Record().forceMobileData(), 1);

  // A world with no settings leaves the camera without a mobile link. Forcing mobile data then
  // stores 2 and keeps the link.
  Sim noMobile("{}");  // factory default: no mobile link
  noMobile.One(BuildSetForceMobileDataReq(1));
  EXPECT_FALSE(noMobile.actions.dropLinkAndRejoin);
  EXPECT_EQ(noMobile.Record().forceMobileData(), 2);
}

TEST(SimCommands, WifiChangeDropsTheLinkAndJoinsOnlyWithTheRightPassword) {
  Sim sim;
  std::string error;
  // A real camera cannot know the password is wrong before it tries: it
  // takes the change, fails to join and comes back on its old network.
  SimIoAnswer refused = sim.One(*BuildSetWifiReq("Guest", "wrong", &error));
  EXPECT_EQ(refused.type, uint32_t(SetWifiResp));
  // A wrong password still gets result 0 and a link drop, but the camera stays on HomeNet.
  EXPECT_EQ(DecodeInt32Result(refused.payload.data(), refused.payload.size()), 0);
  EXPECT_TRUE(sim.actions.dropLinkAndRejoin);
  EXPECT_EQ(sim.handler.ConnectedSsid(), "HomeNet");

  SimIoAnswer joined = sim.One(*BuildSetWifiReq("Guest", "", &error));
  EXPECT_EQ(DecodeInt32Result(joined.payload.data(), joined.payload.size()), 0);
  EXPECT_TRUE(sim.actions.dropLinkAndRejoin);
  // The rejoin delay comes from the world's rejoinAfterMs.
  EXPECT_EQ(sim.actions.rejoinAfterMs, 2500);

  SimIoAnswer list = sim.One(BuildListWifiApReq());
  EXPECT_EQ(list.type, uint32_t(ListWifiApResp));
  auto nets = DecodeWifiApList(list.payload.data(), list.payload.size());
  ASSERT_TRUE(nets);
  // Both networks from the world are listed, in world order. The status and encryption values
  // shown here are what the list reports for them.
  ASSERT_EQ(nets->size(), 2u);
  EXPECT_EQ((*nets)[0].status, 0);
  EXPECT_EQ((*nets)[1].ssid, "Guest");
  EXPECT_EQ((*nets)[1].status, 1);
  EXPECT_EQ((*nets)[1].encryption, 1);
}

// The upgrade runs on the camera's clock: the test steps it.
struct UpgradingSim {
  // now is declared before handler, so it is initialized before the handler is built with the
  // clock that reads it.
  explicit UpgradingSim(const char* json = kCamera)
      : handler(World(json), [this] { return now; }) {}
  // The answers to one request (none when the camera keeps silent).
  std::vector<SimIoAnswer> Send(const IoCtrlRequest& r) {
    actions = SimCameraActions{};
    return handler.Handle(r.type, r.payload, actions);
  }
  int32_t StepStatus(int step) {
    auto a = Send(BuildUpgradeStepReq(step));
    EXPECT_EQ(a.size(), 1u);
    // -1 stands for no answer. A present answer must decode, since its result is dereferenced.
    return a.empty() ? -1 : *DecodeInt32Result(a[0].payload.data(), a[0].payload.size());
  }
  CameraSettings Record() {
    auto raw = handler.SettingsRecord();
    return *CameraSettings::FromPayload(raw.data(), raw.size());
  }
  int64_t now = 1000;
  SimCommandHandler handler;
  SimCameraActions actions;
};

TEST(SimCommands, FormatTakesItsTimeThenTheCardIsEmpty) {
  UpgradingSim sim;
  auto answers = sim.Send(BuildFormatStorageReq());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].type, uint32_t(FormatStorageResp));
  // The format answer carries a 3000 ms delay. The free space still reads 1000 MB at 2999 ms and
  // equals the 30000 MB total at 3000 ms.
  EXPECT_EQ(answers[0].delayMs, 3000);
  sim.now += 2999;
  EXPECT_EQ(sim.Record().sdFreeMB(), 1000u);
  sim.now += 1;
  EXPECT_EQ(sim.Record().sdFreeMB(), 30000u);
  EXPECT_EQ(sim.Record().sdTotalMB(), 30000u);
}

TEST(SimCommands, StepUpgradeReportsProgressThenRestartsWithNewFirmware) {
  // 8 s of download by default, then 3 s of silent installation.
  UpgradingSim sim;
  // The first step request, at 1000, starts the download and reports '0'.
  EXPECT_EQ(sim.StepStatus(1), '0');
  std::vector<int32_t> seen;
  for (int64_t at : {1000, 4000, 6000, 8500}) {
    // After 1000, 4000, 6000 and 8500 ms of download the status reads '1', '2', '3' and '3'.
    sim.now = 1000 + at;
    seen.push_back(sim.StepStatus(1));
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{'1', '2', '3', '3'}));
  // At 8000 only 7000 ms have passed since 1000, so the install request is refused with '3' and no
  // reboot.
  sim.now = 8000;
  EXPECT_EQ(sim.StepStatus(2), '3') << "asked to install before the download is done";
  EXPECT_FALSE(sim.actions.reboot);
  sim.now = 9000;
  // At 9000, 8000 ms after the start, the install is taken: the camera reboots after 3000 ms and
  // stays away for 5000 ms.
  EXPECT_EQ(sim.StepStatus(2), kUpgradeStepTaken);
  ASSERT_TRUE(sim.actions.reboot);
  EXPECT_EQ(sim.actions.reboot->afterMs, 3000);
  EXPECT_EQ(sim.actions.reboot->forMs, 5000);
  EXPECT_TRUE(sim.Send(BuildUpgradeStepReq(1)).empty()) << "installing cameras keep silent";
  EXPECT_EQ(sim.Record().currentFirmwareText(), "RVK_V205_1") << "new firmware only after the restart";

  // Restarted completes the install and returns the version number of the world's upgrade target.
  // After that the current firmware text equals the latest one.
  EXPECT_EQ(sim.handler.Restarted(), firmwareVersionNumber("2.2.80"));
  auto rec = sim.Record();
  EXPECT_EQ(rec.currentFirmwareText(), "RVK_V206_1");
  EXPECT_EQ(FirmwareNumberFromText(rec.currentFirmwareText()),
            FirmwareNumberFromText(rec.latestFirmwareText()));
}

TEST(SimCommands, UpgradeFaultsFailSilenceOrKeepTheCameraAway) {
  // failStatus is returned as the step status, and silent makes the camera give no answer at all.
  UpgradingSim failing(R"({"upgrade": {"failStatus": 13}})");
  EXPECT_EQ(failing.StepStatus(1), 13);

  UpgradingSim silent(R"({"upgrade": {"silent": true}})");
  EXPECT_TRUE(silent.Send(BuildUpgradeStepReq(1)).empty());

  UpgradingSim away(R"({"upgrade": {"noReturn": true, "durationMs": 100}})");
  away.StepStatus(1);
  away.now += 100;
  EXPECT_EQ(away.StepStatus(2), kUpgradeStepTaken);
  ASSERT_TRUE(away.actions.reboot);
  // With noReturn the reboot's time away is negative. durationMs 100 shortens the download, so the
  // install is taken 100 ms after the start.
  EXPECT_LT(away.actions.reboot->forMs, 0);
}

TEST(SimCommands, ServerUpgradeAcceptsThenReportsProgressUntilTheRestart) {
  UpgradingSim sim;
  std::string error;
  auto req = *BuildUpgradeFromServerReq("http://h:8899/cameraServer2/update/beta", "127.0.0.1", &error);
  auto result = [&] {
    auto a = sim.Send(req);
    EXPECT_EQ(a.size(), 1u);
    return a.empty() ? -1 : int(*DecodeUpgradeFromServerResult(a[0].payload.data(), a[0].payload.size()));
  };
  EXPECT_EQ(result(), UpgradeAccepted);
  ASSERT_TRUE(sim.actions.reboot);
  // Accepting the upgrade schedules the reboot after the default 8000 ms download plus 3000 ms
  // install.
  EXPECT_EQ(sim.actions.reboot->afterMs, 8000 + 3000);
  EXPECT_EQ(result(), UpgradeInProgress);
  EXPECT_FALSE(sim.actions.reboot);
  EXPECT_EQ(sim.handler.Restarted(), firmwareVersionNumber("2.2.80"));
  EXPECT_EQ(sim.Record().kestroFirmwareNumber(), firmwareVersionNumber("2.2.80"));
  // A second Restarted, with no upgrade pending, returns 0 and leaves the record as it is.
  EXPECT_EQ(sim.handler.Restarted(), 0u) << "a restart without an upgrade changes nothing";

  UpgradingSim failing(R"({"upgrade": {"serverFails": true}})");
  auto a = failing.Send(req);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(DecodeUpgradeFromServerResult(a[0].payload.data(), a[0].payload.size()), UpgradeFailed);
}

TEST(SimCommands, TruncatedOrUnknownRequestsGetNoAnswer) {
  Sim sim;
  SimCameraActions actions;
  // A 75-byte Wi-Fi request is treated as truncated. It gets no answer, as do the unknown type
  // 0x1234 and an empty settings request.
  EXPECT_TRUE(sim.handler.Handle(SetWifiReq, std::vector<uint8_t>(75, 0), actions).empty());
  EXPECT_TRUE(sim.handler.Handle(0x1234, std::vector<uint8_t>(4, 0), actions).empty());
  EXPECT_TRUE(sim.handler.Handle(GetSettingsReq, {}, actions).empty());
}

TEST(SimCommands, InjectedFaultsChangeTheNextAnswers) {
  Sim sim;
  SimCameraActions actions;
  auto get = [&] { return sim.handler.Handle(GetSettingsReq, BuildGetSettingsReq().payload, actions); };
  // A count of 1 affects only the next answer: this one is dropped and the following one arrives.
  sim.handler.InjectFault(SimAnswerFault::Drop, 1);
  EXPECT_TRUE(get().empty());
  EXPECT_EQ(get().size(), 1u);  // one answer only
  sim.handler.InjectFault(SimAnswerFault::Short, 1);
  // Short and Long change the payload length, to 230 and 524 bytes where a full record is 460.
  EXPECT_EQ(get()[0].payload.size(), 230u);
  sim.handler.InjectFault(SimAnswerFault::Long, 1);
  EXPECT_EQ(get()[0].payload.size(), 524u);
  sim.handler.InjectFault(SimAnswerFault::WrongType, 1);
  EXPECT_NE(get()[0].type, uint32_t(GetSettingsResp));
  // A count of 0 keeps the fault in place until None is injected, so every answer carries the 9000
  // ms delay.
  sim.handler.InjectFault(SimAnswerFault::Delay, 0, 9000);
  EXPECT_EQ(get()[0].delayMs, 9000);
  EXPECT_EQ(get()[0].delayMs, 9000);  // until cleared
  sim.handler.InjectFault(SimAnswerFault::None, 0);
  EXPECT_EQ(get()[0].delayMs, 0);
}

}  // namespace
