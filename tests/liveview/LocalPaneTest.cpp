// A camera on the local network in a real pane (offscreen platform, real
// video library, real Camera.db) against GStreamer's RTSP server: pictures,
// no speaking, the quality button moving between the two streams, and the
// pane it had kept for the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <memory>

#include "LiveViewSimSuite.h"
#include "camera/CMyCamera.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "camera/LibraryPoster.h"
#include "camera/LocalCameras.h"
#include "cloud/SignedInAccount.h"
#include "controls/CSkinButton.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/WorkerMessages.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/QtWaitUntil.h"
#include "support/RtspTestServer.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

using namespace std::chrono_literals;
const char* kAccount = "lan@ravik.test";

class LocalPaneTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static rather than locals of this function.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("liveview_local_test"), nullptr};
    // The application object is made only if none exists yet and is never deleted, so it outlives
    // every test in the process.
    if (!QApplication::instance()) new QApplication(argc, argv);
    dir_ = new QTemporaryDir;
    const std::string dir = dir_->path().toStdString();
    // The two streams differ in height, 360 for the main one and 180 for the second, and the test
    // tells which one is playing by the camera's picture height alone.
    const std::string main = RtspTestServer::MakeStream(dir, "h264", 640, 360, 2);
    const std::string second = RtspTestServer::MakeStream(dir, "h265", 320, 180, 2);
    server_ = new RtspTestServer;
    // The server is started only if both streams were made; otherwise SetUp's Running() assertion
    // fails every test and prints the server's error.
    if (!main.empty() && !second.empty())
      server_->Start({{"/main", main}, {"/second", second}}, "viewer", "pane-pass", dir);
    apiInitVelmorVideoSDK();
    InstallVideoLibraryPoster();
  }
  // The video library is released first, while the server and the temporary directory holding the
  // stream files still exist.
  static void TearDownTestSuite() {
    apiReleaseVelmorVideoSDK();
    delete server_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->Running()) << server_->Error();
    home = liveview_test::FreshTestHome(state);
    state.loginUserName.Set(kAccount);
    // Camera.db sits in the fresh home so that the test can later reopen the same file through a
    // second CCameraDB.
    db = std::make_unique<CCameraDB>((home / "Camera.db").string());
    commands = std::make_unique<CommandChannel>(db.get(), cameras);
    // HUD requests are swallowed here and the service is cleared again in TearDown.
    SetHudService([](const HudRequest&) {});
    view = std::make_unique<QWidget>();
    view->resize(660, 400);
    view->show();
    sessions = std::make_unique<CameraSessions>(cameras, commands.get());
    const Services services{.state = &state,
                            .cameras = &cameras,
                            .database = db.get(), .account = &account, .commands = commands.get(),
                            .sessions = sessions.get()};
    // The grid gets four panes and the raw pointers in services, so it must be destroyed before
    // anything those pointers name.
    manager = std::make_unique<CVideoWndManager>(view.get(), 4, services);
    manager->Create();
    manager->SetGridRect(view->rect());
  }
  void TearDown() override {
    // The manager goes first, before the view it was built on and before the sessions and command
    // channel it was given.
    manager.reset();
    view.reset();
    cameras.Clear();
    SetHudService({});
    sessions.reset();
    commands.reset();
  }

  ProcessState state;
  CCameraList cameras;
  std::filesystem::path home;
  std::unique_ptr<CCameraDB> db;
  std::unique_ptr<CommandChannel> commands;
  std::unique_ptr<CameraSessions> sessions;
  std::unique_ptr<QWidget> view;
  std::unique_ptr<CVideoWndManager> manager;
  SignedInAccount account;
  static QTemporaryDir* dir_;
  static RtspTestServer* server_;
};

QTemporaryDir* LocalPaneTest::dir_;
RtspTestServer* LocalPaneTest::server_;

TEST_F(LocalPaneTest, ShowsPicturesSwitchesStreamsAndKeepsItsPane) {
  // The fields are uid, name, password, account, main URL, second URL and user; the last field,
  // which holds the device URL in the ONVIF test, is empty.
  const LocalCameraRecord record{"lan-00000000000000aa", "Porch", "pane-pass", kAccount,
                                 server_->Url("/main"), server_->Url("/second"), "viewer", ""};
  ASSERT_TRUE(db->SaveLocalCamera(record));
  // The count returned is the number of stored cameras added for the account, exactly one here.
  ASSERT_EQ(AddStoredLocalCameras(db.get(), kAccount, cameras, commands.get()), 1u);
  CMyCamera* camera = cameras.FindByUid(record.uid);
  ASSERT_NE(camera, nullptr);

  // Opening is posted to the grid and happens later, so the pane index and the connection are
  // polled for with events processed.
  ASSERT_TRUE(manager->Post(WM_GRID_OPEN_CLOSE, ActionOpen, CCameraList::IdentityOf(camera)));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera->videoWndIndex >= 0 && camera->connected; }, 20s));
  CVideoWnd* pane = manager->Pane(camera->videoWndIndex);
  ASSERT_NE(pane, nullptr);
  // A height of 360 is the main stream's picture.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return pane->HasPicture() && camera->pictureHeight == 360; }, 20s));
  EXPECT_EQ(camera->isHD.load(), 1);

  // Nothing to speak to, and the pane says why.
  EXPECT_FALSE(pane->Button(kButtonSpeak)->isEnabled());
  EXPECT_EQ(pane->Button(kButtonSpeak)->toolTip().toStdString(), LoadText(TextId::kLocalCameraNoSpeak));
  EXPECT_FALSE(camera->CanRequestSettingsWindow());

  // Each press swaps streams: the first goes to the 180-high second stream and sets
  // usingSecondStream, and the next one returns to 360 and clears it.
  pane->PressQualityButton();
  EXPECT_TRUE(WaitUntilWithEvents([&] { return camera->pictureHeight == 180; }, 20s)) << "no second stream";
  EXPECT_EQ(camera->usingSecondStream.load(), 1);
  pane->PressQualityButton();
  EXPECT_TRUE(WaitUntilWithEvents([&] { return camera->pictureHeight == 360; }, 20s)) << "no main stream";
  EXPECT_EQ(camera->usingSecondStream.load(), 0);

  // Closing the grid (as the application's end does) keeps its pane; the
  // next start finds the camera, for this account only, with that pane.
  const int paneIndex = camera->videoWndIndex;
  // Destroying the grid here, before the file is reopened, means whatever it writes on closing is
  // already in Camera.db.
  manager.reset();
  // A separate connection to the same file, so the values checked below come from disk and not
  // from the fixture's open database.
  CCameraDB again((home / "Camera.db").string());
  const auto stored = again.LoadLocalCameras(kAccount);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(again.GetVideoWndIndex(stored[0].uid), paneIndex);
  // Cameras are stored per account, so another account loads none.
  EXPECT_TRUE(again.LoadLocalCameras("other@ravik.test").empty());
}

}  // namespace
