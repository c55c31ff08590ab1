// Talking and retrying with real panes against the real simulator:
// push-to-talk sends sound only while held and mutes listening meanwhile,
// a missing microphone says so on the pane, and a camera that is away is
// retried on the library's schedule, at once when the user asks.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "LiveViewSimSuite.h"
#include "SimProcess.h"
#include "camera/CMyCamera.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/LibraryPoster.h"
#include "controls/CSkinButton.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/PaneSoundOverlay.h"
#include "liveview/WorkerMessages.h"
#include "strings/Hud.h"
#include "strings/TextIds.h"
#include "support/QtWaitUntil.h"

namespace {

using namespace std::chrono_literals;
using test_support::WaitUntilWithEvents;

const char* kWorld = R"({
  "accounts": [ { "user": "talk@ravik.test", "password": "talk-pass1", "cameras": [
    { "uid": "RVKT-TK-001", "deviceName": "Porch", "devicePass": "pw1234", "deviceType": 91,
      "isShare": 0, "videoFps": 15, "hdSize": [320, 180], "sdSize": [160, 90], "toneHz": 1000 },
    { "uid": "RVKT-TK-002", "deviceName": "Shed", "devicePass": "pw5678", "deviceType": 91,
      "isShare": 0, "videoFps": 15, "hdSize": [320, 180], "sdSize": [160, 90] }
  ] } ]
})";

bool Pulse() {
  const char* pulse = std::getenv("RAVIK_TEST_PULSE");
  return pulse && std::string(pulse) == "1";
}

class TalkAndRetrySimTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(liveview_test::StartSuite("talk_retry_sim_test", kWorld, sim)); }
  static void TearDownTestSuite() { liveview_test::StopSuite(sim); }

  void SetUp() override {
    state.loginState = LoginSignedIn;
    SetHudService([](const HudRequest&) {});
    view = std::make_unique<QWidget>();
    view->resize(660, 400);
    view->show();
    sessions = std::make_unique<CameraSessions>(cameras, nullptr);
    grid = std::make_unique<CVideoWndManager>(
        view.get(), 1, Services{.state = &state, .cameras = &cameras, .sessions = sessions.get()});
    grid->Create();
    grid->SetGridRect(view->rect());
  }
  void TearDown() override {
    grid.reset();
    view.reset();
    cameras.Clear();
    SetHudService({});
    sessions.reset();
  }

  CVideoWnd* OpenAndShow(const char* name, const char* uid, const char* password) {
    CMyCamera& camera = cameras.Append(std::make_unique<CMyCamera>(name, uid, password));
    camera.SetTypeCode("091");
    EXPECT_TRUE(grid->Post(WM_GRID_OPEN_CLOSE, ActionOpen, CCameraList::IdentityOf(&camera)));
    EXPECT_TRUE(WaitUntilWithEvents([&] { return camera.videoWndIndex >= 0 && camera.connected; }));
    CVideoWnd* pane = grid->Pane(camera.videoWndIndex);
    EXPECT_TRUE(pane && WaitUntilWithEvents([&] { return pane->HasPicture(); }));
    return pane;
  }

  static Json::Value Control(const std::string& method, const std::string& path) {
    std::string body;
    sim->Control(method, path, &body);
    Json::Value v;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream in(body);
    Json::parseFromStream(reader, in, &v, &errors);
    return v;
  }

  static int Levels(CMyCamera& camera, bool microphone) {
    int mic = 0, heard = 0;
    apiCameraGetSoundLevels(camera.cameraHandle.load(), &mic, &heard);
    return microphone ? mic : heard;
  }

  static videolib_test::SimProcess* sim;
  ProcessState state;
  CCameraList cameras;
  std::unique_ptr<QWidget> view;
  std::unique_ptr<CameraSessions> sessions;
  std::unique_ptr<CVideoWndManager> grid;
};

videolib_test::SimProcess* TalkAndRetrySimTest::sim = nullptr;

bool NearColour(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 30 && std::abs(a.green() - b.green()) < 30 &&
         std::abs(a.blue() - b.blue()) < 30;
}

TEST_F(TalkAndRetrySimTest, PushToTalkSendsOnlyWhileHeldAndMutesListening) {
  CVideoWnd* pane = OpenAndShow("Porch", "RVKT-TK-001", "pw1234");
  ASSERT_NE(pane, nullptr);
  CMyCamera& camera = *pane->Camera();
  if (!Pulse()) {
    // No sound server: the microphone cannot be had, and the pane says so.
    pane->BeginPushToTalk();
    EXPECT_TRUE(WaitUntilWithEvents([&] { return pane->MicrophoneNotice() != 0; }));
    EXPECT_TRUE(WaitUntilWithEvents([&] { return camera.speaking == 0; }));
    pane->EndPushToTalk();
    return;
  }
  const std::string talk = "/control/camera/RVKT-TK-001/talk";
  pane->PressListenButton();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.listening && Levels(camera, false) > 0; }))
      << "the camera's tone is heard";
  // The meter shows the camera's level in the listening colour.
  const QRect meter = LevelMeterRect(pane->PictureRect(), pane->layoutDirection());
  EXPECT_TRUE(WaitUntilWithEvents([&] {
    return NearColour(pane->grab().toImage().pixelColor(meter.left() + 2, meter.center().y()), QColor(60, 200, 90));
  }));

  Control("DELETE", talk);
  pane->BeginPushToTalk();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return Control("GET", talk)["samples"].asUInt() >= 4000; }))
      << "half a second of the microphone reached the camera";
  EXPECT_TRUE(camera.speaking);
  EXPECT_TRUE(camera.listening) << "held talk mutes listening, it does not stop it";
  EXPECT_EQ(Levels(camera, false), 0) << "the camera is not played while we talk";
  EXPECT_TRUE(WaitUntilWithEvents([&] { return Levels(camera, true) > 0; }));
  EXPECT_TRUE(WaitUntilWithEvents([&] {
    return NearColour(pane->grab().toImage().pixelColor(meter.left() + 2, meter.center().y()), QColor(0, 133, 204));
  })) << "the meter shows the microphone";

  pane->EndPushToTalk();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !Control("GET", "/control/camera/RVKT-TK-001")["talking"].asBool(); }));
  const unsigned after = Control("GET", talk)["samples"].asUInt();
  WaitUntilWithEvents([] { return false; }, 600ms);
  EXPECT_EQ(Control("GET", talk)["samples"].asUInt(), after) << "nothing is sent once released";
  EXPECT_FALSE(camera.speaking);
  EXPECT_TRUE(WaitUntilWithEvents([&] { return Levels(camera, false) > 0; })) << "heard again on release";

  // The speak button held does the same, and a click still latches.
  CSkinButton* speak = pane->Button(kButtonSpeak);
  ASSERT_TRUE(speak && speak->isVisible() && speak->isEnabled());
  auto talking = [&] { return Control("GET", "/control/camera/RVKT-TK-001")["talking"].asBool(); };
  QTest::mousePress(speak, Qt::LeftButton);
  EXPECT_TRUE(WaitUntilWithEvents(talking));
  WaitUntilWithEvents([] { return false; }, 600ms);
  QTest::mouseRelease(speak, Qt::LeftButton);
  // The camera's own flag follows the worker's stop, which may come just
  // after the camera heard it; a click decides on that flag.
  EXPECT_TRUE(WaitUntilWithEvents([&] { return !talking() && camera.speaking == 0; })) << "released after a hold";
  EXPECT_TRUE(camera.listening);
  QTest::mouseClick(speak, Qt::LeftButton);
  EXPECT_TRUE(WaitUntilWithEvents([&] { return talking() && camera.listening == 0; }))
      << "a click talks on, and stops listening as the toggle always did";
  QTest::mouseClick(speak, Qt::LeftButton);
  EXPECT_TRUE(WaitUntilWithEvents([&] { return !talking(); }));
}

// With no sound system at all the microphone is missing, and the pane says so.
TEST_F(TalkAndRetrySimTest, AMissingMicrophoneSaysSoOnThePane) {
  CVideoWnd* pane = OpenAndShow("Porch", "RVKT-TK-001", "pw1234");
  ASSERT_NE(pane, nullptr);
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  pane->BeginPushToTalk();
  EXPECT_TRUE(WaitUntilWithEvents([&] { return pane->MicrophoneNotice() == TextId::kMicrophoneMissing; }));
  EXPECT_TRUE(WaitUntilWithEvents([&] { return pane->Camera()->speaking == 0; }));
  pane->EndPushToTalk();
  if (before)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

// Away for a while, the camera is tried about once a second and then less
// often; the user's retry tries at once, and brings it back once it returns.
TEST_F(TalkAndRetrySimTest, AnAwayCameraIsRetriedOnTheScheduleAndAtOnceWhenAsked) {
  CVideoWnd* pane = OpenAndShow("Shed", "RVKT-TK-002", "pw5678");
  ASSERT_NE(pane, nullptr);
  CMyCamera& camera = *pane->Camera();
  const std::string state = "/control/camera/RVKT-TK-002";
  auto requests = [&] { return Control("GET", state)["linkRequests"].asUInt(); };
  const unsigned start = requests();
  Control("POST", state + "/unreachable?seconds=120");
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.connected == 0; }));
  WaitUntilWithEvents([] { return false; }, 14000ms);
  const unsigned inOutage = requests() - start;
  // At once, about one a second for 10 s (±20 %), then waits of 2 s and 4 s.
  EXPECT_GE(inOutage, 9u);
  EXPECT_LE(inOutage, 16u);
  EXPECT_EQ(camera.connected, 0);

  // Deep in the back-off the next try is seconds away; the user's comes now,
  // from a double click on the pane as from the camera's own call.
  const unsigned beforeRetry = requests();
  QTest::mouseDClick(pane, Qt::LeftButton, Qt::NoModifier, pane->PictureRect().center());
  EXPECT_TRUE(WaitUntilWithEvents([&] { return requests() > beforeRetry; }, 1000ms)) << "the double click";
  WaitUntilWithEvents([] { return false; }, 2000ms);  // into the next wait
  const unsigned beforeCall = requests();
  camera.RetryNow();
  EXPECT_TRUE(WaitUntilWithEvents([&] { return requests() > beforeCall; }, 1000ms)) << "RetryNow";

  Control("POST", state + "/unreachable?seconds=0");
  camera.RetryNow();
  EXPECT_TRUE(WaitUntilWithEvents([&] { return camera.connected != 0; }, 5000ms));
}

}  // namespace
