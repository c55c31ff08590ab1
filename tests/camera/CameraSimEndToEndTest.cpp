// Cameras and their commands end to end: the real video library over the
// real link to ravik-sim's cameras, a pane without widgets, a real Camera.db
// and the pending clock injected.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <json/json.h>

#include "CameraTestDoubles.h"
#include "SimProcess.h"
#include "camera/CameraConnection.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/LibraryPoster.h"
#include "camera/CommandChannel.h"
#include "camera/IoCtrlAnswers.h"
#include "store/CameraDB.h"
#include "strings/TextIds.h"
#include "support/WaitUntil.h"

namespace {

const char* kWorld = R"({
  "accounts": [ { "user": "e2e@ravik.test", "password": "e2e-pass1", "cameras": [
    { "uid": "RVKT-E2E-001", "deviceName": "Porch", "devicePass": "pw1234", "deviceType": 91,
      "isShare": 0, "videoFps": 10, "hdSize": [320, 180], "sdSize": [160, 90],
      "settings": { "firmware": "RVK_V205_1", "latestFirmware": "RVK_V206_1" },
      "sdCard": { "totalMB": 30000, "freeMB": 1000 },
      "wifi": { "connected": "HomeNet", "rejoinAfterMs": 1000, "networks": [
        { "ssid": "HomeNet", "password": "secret123" }, { "ssid": "Attic", "password": "" } ] } },
    { "uid": "RVKT-E2E-002", "deviceName": "Shed", "devicePass": "pw5678", "deviceType": 91,
      "isShare": 0, "videoFps": 10, "hdSize": [320, 180], "sdSize": [160, 90] }
  ] } ]
})";

class CameraSimEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim = new videolib_test::SimProcess();
    std::string error;
    ASSERT_TRUE(sim->Start(RAVIK_SIM_PATH, kWorld, &error)) << error;
    apiInitVelmorVideoSDK();
    apiSetLinkServer(sim->LinkServer().c_str());
    InstallVideoLibraryPoster();
  }
  static void TearDownTestSuite() {
    apiReleaseVelmorVideoSDK();
    delete sim;
    sim = nullptr;
  }

  void SetUp() override {
    std::string path = std::string(std::getenv("HOME")) + "/e2e-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    std::remove(path.c_str());
    db = std::make_unique<CCameraDB>(path);
    channel = std::make_unique<CommandChannel>(db.get(), cameras, [this] { return clock.load(); });
    sessions = std::make_unique<CameraSessions>(cameras, channel.get());
  }
  void TearDown() override {
    window.reset();
    sessions->Detach(pane, false);
    sessions.reset();
    cameras.Clear();
    channel.reset();
  }

  CMyCamera& Open(const char* name, const char* uid, const char* password) {
    CMyCamera& cam = cameras.Append(std::make_unique<CMyCamera>(name, uid, password));
    cam.SetTypeCode("091");
    cam.commands = channel.get();
    // Its settings window is open from the start and takes every answer.
    window = std::make_unique<FakeSettingsWindow>(*channel, cam);
    window->Open();
    sessions->Attach(pane, cam, false);
    // The grid runs the poll once a second; here it runs while we wait.
    EXPECT_TRUE(WaitUntil([&] { return cam.connected == 1; }, 90s)) << uid << " never connected";
    return cam;
  }
  // Waits for a message of that number to reach the settings window.
  std::optional<ThreadMessage> Await(unsigned int message, uintptr_t wParam = 0, int seconds = 30) {
    std::optional<ThreadMessage> found;
    WaitUntil([&] {
      for (auto& m : window->Messages())
        if (m.message == message && m.wParam == wParam) found = m;
      return found.has_value();
    }, std::chrono::seconds(seconds));
    return found;
  }

  // Commands the simulated camera has taken (and answered) so far.
  static int CommandCount(const std::string& uid) {
    std::string body;
    if (sim->Control("GET", "/control/camera/" + uid + "/commands", &body) != 200) return -1;
    Json::Value list;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(body.data(), body.data() + body.size(), &list, nullptr)) return -1;
    return int(list.size());
  }
  // Sends after putting a fault on the camera's next answer, and waits until
  // the camera took the request, so that the fault is spent on it.
  void SendWithFault(CMyCamera& cam, const char* fault, const IoCtrlRequest& request) {
    const std::string uid = cam.uid;
    ASSERT_EQ(sim->Control("POST", "/control/camera/" + uid + "/answers?count=1&fault=" + fault), 200);
    int before = CommandCount(uid);
    cam.Send(request);
    ASSERT_TRUE(WaitUntil([&] { return CommandCount(uid) > before; }, 30s));
  }

  static videolib_test::SimProcess* sim;
  CCameraList cameras;
  std::unique_ptr<CCameraDB> db;
  std::unique_ptr<CommandChannel> channel;
  std::unique_ptr<CameraSessions> sessions;
  std::unique_ptr<FakeSettingsWindow> window;
  std::atomic<int64_t> clock{1000};
  FakeView pane{0};
  HudRecorder hud;
};
videolib_test::SimProcess* CameraSimEndToEnd::sim = nullptr;

TEST_F(CameraSimEndToEnd, SetterRoundTripChangesTheCameraRecord) {
  CMyCamera& cam = Open("Porch", "RVKT-E2E-001", "pw1234");
  cam.SendGetSettingsReq();
  ASSERT_TRUE(Await(GetSettingsResp));
  ASSERT_TRUE(cam.Settings());
  EXPECT_EQ(cam.Settings()->videoMode(), 0);
  EXPECT_EQ(cam.currentFirmware, 205);
  EXPECT_EQ(cam.latestFirmware, 206);

  cam.Send(BuildSetVideoFlipReq(kVideoUpsideDown));
  ASSERT_TRUE(Await(SetVideoFlipResp));
  cam.Send(BuildFormatStorageReq());
  ASSERT_TRUE(Await(FormatStorageResp));
  window->Close();  // the answer now opens the window through the worker
  cam.SendGetSettingsReq();
  ASSERT_TRUE(WaitUntil([&] { return pane.Notices().size() >= 2; }, 30s));
  EXPECT_EQ(cam.Settings()->videoMode(), 3);
  EXPECT_EQ(cam.Settings()->sdFreeMB(), 30000u);
  // Answered entries are gone: nothing times out.
  channel->SweepPendingCommands(1 << 30);
  EXPECT_FALSE(Await(SetVideoFlipResp, 1, 0));
}

// A camera takes every change, leaves its network and comes back: on the new
// network with the right password, on the old one with a wrong password.
TEST_F(CameraSimEndToEnd, WifiChangeDropsTheLinkAndTheListShowsWhereTheCameraCameBack) {
  CMyCamera& cam = Open("Porch", "RVKT-E2E-001", "pw1234");
  struct Case {
    const char* ssid;
    const char* password;
    const char* connectedAfter;
  } cases[] = {{"HomeNet", "wrong-pass", "HomeNet"}, {"Attic", "", "Attic"}};
  int accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ssid);
    ASSERT_TRUE(cam.SendSetWifiReq(c.ssid, c.password, kSetWifiAnswerTimeout));
    ++accepted;
    ASSERT_TRUE(WaitUntil([&] {
      int n = 0;
      for (auto& m : window->Messages())
        if (m.message == SetWifiResp && DecodeInt32Result(m.data.data(), m.data.size()) == 0) ++n;
      return n == accepted;
    }, 30s));
    // The camera leaves and comes back; the poll brings the connection back.
    WaitUntil([&] { return cam.connected == 0; }, 10s);
    ASSERT_TRUE(WaitUntil([&] {
      ReconnectPollTick(cameras, nullptr);
      return cam.connected == 1;
    }, 120s)) << "camera did not come back";
    auto lists = [&] {
      std::vector<ThreadMessage> out;
      for (auto& m : window->Messages())
        if (m.message == kWifiListMessage && m.wParam == 0) out.push_back(m);
      return out;
    };
    const size_t before = lists().size();
    cam.SendListWifiApReq();
    ASSERT_TRUE(WaitUntil([&] { return lists().size() > before; }, 30s));
    const auto list = std::optional<ThreadMessage>(lists().back());
    auto nets = DecodeWifiApList(list->data.data(), list->data.size());
    ASSERT_TRUE(nets);
    std::string connected;
    for (auto& n : *nets)
      if (n.status == 1) connected = n.ssid;
    EXPECT_EQ(connected, c.connectedAfter);
  }
  // Pending for 10000 s: no notice during any ordinary run.
  channel->SweepPendingCommands(1000 + 9999);
  EXPECT_TRUE(hud.ErrorIds().empty());
}

TEST_F(CameraSimEndToEnd, LostAnswerTurnsIntoTimeOutAfterEightSeconds) {
  CMyCamera& cam = Open("Shed", "RVKT-E2E-002", "pw5678");
  // The camera falls silent: it takes requests and never answers.
  ASSERT_EQ(sim->Control("POST", "/control/camera/RVKT-E2E-002/drop?mode=silent"), 200);
  cam.Send(BuildSetNightVisionReq(kNightVisionAuto));
  cam.Send(BuildSetNightVisionReq(kNightVisionAuto));  // tracked once
  channel->SweepPendingCommands(1007);
  EXPECT_FALSE(Await(SetNightVisionResp, 1, 0));
  channel->SweepPendingCommands(1008);
  int timeOuts = 0;
  for (auto& m : window->Messages()) timeOuts += m.message == SetNightVisionResp && m.wParam == 1;
  EXPECT_EQ(timeOuts, 1);

  window->Close();
  cam.SendGetSettingsReq();
  channel->SweepPendingCommands(1008);
  EXPECT_EQ(hud.ErrorIds(), std::vector<int>{TextId::kSettingsListFailed});
}

TEST_F(CameraSimEndToEnd, CorruptedAnswersAreRejected) {
  CMyCamera& cam = Open("Porch", "RVKT-E2E-001", "pw1234");
  std::string body;
  if (sim->Control("POST", "/control/camera/RVKT-E2E-001/answers?fault=none", &body) != 200)
    GTEST_SKIP() << "this ravik-sim has no answer-fault route: " << body;
  SendWithFault(cam, "short", BuildGetSettingsReq());
  SendWithFault(cam, "wrongtype", BuildSetStatusLedReq(1));
  SendWithFault(cam, "long", BuildSetMotionNotifyReq(1));
  // The long answer is still a good one; the other two never count as answers.
  ASSERT_TRUE(Await(SetMotionNotifyResp));
  EXPECT_FALSE(cam.Settings());
  channel->SweepPendingCommands(1008);
  std::vector<unsigned> timedOut;
  for (auto& m : window->Messages())
    if (m.wParam == 1) timedOut.push_back(m.message);
  EXPECT_EQ(timedOut, (std::vector<unsigned>{GetSettingsResp, SetStatusLedResp}));
  for (auto& m : window->Messages()) EXPECT_LT(m.message, 0x10000u);
}

TEST_F(CameraSimEndToEnd, OfflineCameraIsToldSoAndNothingReachesIt) {
  ASSERT_EQ(sim->Control("DELETE", "/control/camera/RVKT-E2E-002/commands"), 200);
  CMyCamera& cam = cameras.Append(std::make_unique<CMyCamera>("Shed", "RVKT-E2E-002", "pw5678"));
  cam.commands = channel.get();
  cam.SendGetSettingsReq();
  EXPECT_EQ(hud.ErrorIds(), std::vector<int>{TextId::kCameraOffline});
  std::string body;
  ASSERT_EQ(sim->Control("GET", "/control/camera/RVKT-E2E-002/commands", &body), 200);
  EXPECT_EQ(body, "[]");
}

}  // namespace
