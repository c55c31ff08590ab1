// Adding a camera on the local network from the home panel, against
// GStreamer's RTSP server: test, still picture and stream facts, save into
// Camera.db and the list; a wrong password saves nothing; edit and remove.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "HomeFixture.h"
#include "camera/CMyCamera.h"
#include "camera/LocalCameras.h"
#include "cloud/CloudTools.h"
#include "controls/CSkinButton.h"
#include "controls/TreeItemText.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgLocalCamera.h"
#include "home/CTreeCtrlCamera.h"
#include "home/HomeIds.h"
#include "liveview/WorkerMessages.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/RtspTestServer.h"
#include "videolib/LocalProbe.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

using namespace std::chrono_literals;

// The password the RTSP server accepts for user "viewer"; Fill sends it or a wrong one.
const std::string kPassword = "lan-Pass9";

// One RTSP server and its stream files serve every test of the suite; each test builds its own
// panel with MakePanel.
class LocalCameraDialogTest : public HomeTest {
 protected:
  // Runs once before the suite's first test: a 640×360 main stream and a 320×180 second stream are
  // made in a temporary folder and served at /main and /second.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    const std::string dir = dir_->path().toStdString();
    const std::string main = RtspTestServer::MakeStream(dir, "h264", 640, 360, 2);
    const std::string second = RtspTestServer::MakeStream(dir, "h264", 320, 180, 2);
    server_ = std::make_unique<RtspTestServer>();
    // If either stream could not be made the server is never started, and every test then stops in
    // SetUp with the server's error.
    if (!main.empty() && !second.empty())
      server_->Start({{"/main", main}, {"/second", second}}, "viewer", kPassword, dir);
    apiInitVelmorVideoSDK();
  }
  static void TearDownTestSuite() {
    // The server goes first, while the folder with the files it serves still exists.
    server_.reset();
    dir_.reset();
  }
  void SetUp() override {
    HomeTest::SetUp();
    // Failing here gives the server's error at once instead of a test that waits for its time-out.
    ASSERT_TRUE(server_->Running()) << server_->Error();
  }
  void TearDown() override {
    // The panel holds the services of this fixture, so it is destroyed before HomeTest::TearDown
    // clears the cameras and closes the database.
    panel_.reset();
    HomeTest::TearDown();
  }
  CDlgHomeDeviceManage& MakePanel() {
    // Built with Recorder, so what the panel posts to the worker lands in posted_ for TakePosted.
    panel_ = std::make_unique<CDlgHomeDeviceManage>(nullptr, TestServices(), Recorder());
    panel_->resize(240, 700);
    panel_->show();
    return *panel_;
  }
  static void Fill(CDlgLocalCamera& dialog, const std::string& name, const std::string& password) {
    dialog.NameEdit()->setText(QString::fromStdString(name));
    dialog.MainUrlEdit()->setText(QString::fromStdString(server_->Url("/main")));
    dialog.SecondUrlEdit()->setText(QString::fromStdString(server_->Url("/second")));
    dialog.UserEdit()->setText("viewer");
    dialog.PasswordEdit()->setText(QString::fromStdString(password));
  }
  // True once the dialog stops testing within 30 seconds; the outcome itself is read from Message,
  // SaveButton and StillPicture.
  static bool Test(CDlgLocalCamera& dialog) {
    dialog.TestButton()->click();
    return WaitUntilWithEvents([&] { return !dialog.Testing(); }, 30s);
  }

  // Static because SetUpTestSuite and TearDownTestSuite are static; defined below the class.
  static std::unique_ptr<QTemporaryDir> dir_;
  static std::unique_ptr<RtspTestServer> server_;
  std::unique_ptr<CDlgHomeDeviceManage> panel_;
};

std::unique_ptr<QTemporaryDir> LocalCameraDialogTest::dir_;
std::unique_ptr<RtspTestServer> LocalCameraDialogTest::server_;

TEST_F(LocalCameraDialogTest, AddTestAndSaveListsTheCameraAfterTheCloudsAndStoresIt) {
  AddCamera("Cloud one", "RVK-C1");
  CDlgHomeDeviceManage& panel = MakePanel();
  panel.RefillTree(false);
  panel.Button(home::kAddCameraButton)->click();  // the function page's "Add Camera…"
  auto* dialog = panel.findChild<CDlgLocalCamera*>();
  ASSERT_NE(dialog, nullptr);
  Fill(*dialog, "Porch", kPassword);
  EXPECT_FALSE(dialog->SaveButton()->isEnabled());  // not before a test
  ASSERT_TRUE(Test(*dialog));
  EXPECT_EQ(dialog->Message()->text().toStdString(), "H.264, 640×360, 25 frames per second");
  EXPECT_FALSE(dialog->StillPicture().isNull());
  ASSERT_TRUE(dialog->SaveButton()->isEnabled());
  dialog->SaveButton()->click();

  // Walks the list in its order to check that the new local camera comes after the cloud camera
  // added before it.
  std::vector<std::string> order;
  CMyCamera* local = nullptr;
  cameras_.ForEach([&](CMyCamera& c) {
    order.push_back(c.DeviceName());
    if (c.IsLocal()) local = &c;
    return true;
  });
  EXPECT_EQ(order, (std::vector<std::string>{"Cloud one", "Porch"}));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->local->secondUrl, server_->Url("/second"));
  QTreeWidgetItem* item = panel.Tree()->Find(MakeTreeItemText("Porch"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(panel.Tree()->Record(item)->lanMark);
  // Local cameras are stored per user name: the signed-in user gets the one saved, another user
  // none.
  const auto stored = db_->LoadLocalCameras("home@ravik.test");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].uid, local->uid);
  EXPECT_EQ(stored[0].password, kPassword);
  EXPECT_TRUE(db_->LoadLocalCameras("someone@else.test").empty());

  // The cloud's list is rewritten at every sign-in: the local camera stays.
  db_->ClearDeviceInfo();
  EXPECT_EQ(db_->LoadLocalCameras("home@ravik.test").size(), 1u);

  // Its quality choice is the choice of stream, at once, without a request.
  local->SendSetStreamQualityReq(3 /* SD */, 5);
  EXPECT_EQ(local->usingSecondStream.load(), 0);  // no library object yet: nothing switched
}

TEST_F(LocalCameraDialogTest, WrongPasswordShowsTheRefusalAndSavesNothing) {
  CDlgHomeDeviceManage& panel = MakePanel();
  // Opens the same dialog as the add button, without going through the function page.
  panel.AddLocalCamera();
  auto* dialog = panel.findChild<CDlgLocalCamera*>();
  ASSERT_NE(dialog, nullptr);
  Fill(*dialog, "Porch", "not-it");
  ASSERT_TRUE(Test(*dialog));
  EXPECT_EQ(dialog->Message()->text().toStdString(), LoadText(TextId::kLocalCameraUnauthorized));
  EXPECT_FALSE(dialog->SaveButton()->isEnabled());
  EXPECT_TRUE(dialog->StillPicture().isNull());
  // Closing without saving must leave both Camera.db and the list untouched.
  dialog->reject();
  EXPECT_TRUE(db_->LoadLocalCameras("home@ravik.test").empty());
  EXPECT_EQ(cameras_.Size(), 0u);
}

TEST_F(LocalCameraDialogTest, ChangedValuesNeedANewTestAndBadUrlsAreSaidAtOnce) {
  // A dialog of its own, with an empty record and no panel behind it.
  CDlgLocalCamera dialog(nullptr, LocalCameraRecord{});
  Fill(dialog, "Porch", kPassword);
  ASSERT_TRUE(Test(dialog));
  ASSERT_TRUE(dialog.SaveButton()->isEnabled());
  dialog.PasswordEdit()->setText("changed");
  // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to act as typing.
  emit dialog.PasswordEdit()->textEdited("changed");
  EXPECT_FALSE(dialog.SaveButton()->isEnabled());
  // An http URL is refused before any probe starts: Testing stays false and the bad-URL text
  // appears at once.
  dialog.MainUrlEdit()->setText("http://127.0.0.1/main");
  dialog.TestButton()->click();
  EXPECT_FALSE(dialog.Testing());
  EXPECT_EQ(dialog.Message()->text().toStdString(), LoadText(TextId::kLocalCameraBadUrl));
}

TEST_F(LocalCameraDialogTest, ADialogClosedWhileItsTestRunsIsNeverTouchedByTheAnswer) {
  auto dialog = std::make_unique<CDlgLocalCamera>(nullptr, LocalCameraRecord{});
  Fill(*dialog, "Porch", kPassword);
  dialog->TestButton()->click();
  ASSERT_TRUE(dialog->Testing());
  dialog.reset();  // closing never waits for the test
  // The test thread ends on its own and posts into the void; the events it
  // might have posted are delivered here.
  EXPECT_TRUE(WaitUntilWithEvents([] { return videolib::LocalProbesRunning() == 0; }, 30s));
  // Pending events are delivered after all probes end, so any answer still aimed at the destroyed
  // dialog is handled inside this test.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

TEST_F(LocalCameraDialogTest, AnEditIsWrittenOffTheWindowThreadAndKeepsTheCameraInItsPane) {
  cloud_ = std::make_unique<CloudTools>();  // its account tool's request thread writes the rows
  CDlgHomeDeviceManage& panel = MakePanel();
  // The stored record has no second stream; Fill gives the edit a new name and the /second URL.
  LocalCameraRecord record{"lan-0123456789abcdef", "Garage", kPassword, "home@ravik.test",
                           server_->Url("/main"), "", "viewer", ""};
  ASSERT_TRUE(db_->SaveLocalCamera(record));
  // Loads the user's stored local cameras into cameras_, so the panel can list the Garage record.
  AddStoredLocalCameras(db_.get(), "home@ravik.test", cameras_, nullptr);
  panel.RefillTree(false);
  CMyCamera* old = panel.FindListedCamera(record.uid);
  ASSERT_NE(old, nullptr);
  // The camera is marked open in pane 5, so the edit has to reopen its replacement in that same
  // pane.
  old->inPane = 1;
  old->videoWndIndex = 5;
  // Taken before the edit, since the edited camera is a new object with its own identity.
  const intptr_t oldParam = Param(*old);
  TakePosted();

  panel.EditLocalCamera(record.uid);
  auto* dialog = panel.findChild<CDlgLocalCamera*>();
  ASSERT_NE(dialog, nullptr);
  Fill(*dialog, "Garage door", kPassword);  // a new name and a second stream
  ASSERT_TRUE(Test(*dialog));
  dialog->SaveButton()->click();
  // The tree shows the new name only after the row is written on the request thread, so the test
  // waits for it.
  ASSERT_TRUE(WaitUntilWithEvents(
      [&] { return panel.Tree()->Find(MakeTreeItemText("Garage door")) != nullptr; }, 10s));
  CMyCamera* edited = panel.FindListedCamera(record.uid);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->local->secondUrl, server_->Url("/second"));
  EXPECT_EQ(panel.Tree()->Find(MakeTreeItemText("Garage")), nullptr);
  // The old object leaves through the worker, the new one opens in its pane.
  EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_OPEN_CLOSE, ActionRemove, oldParam},
                                               {WM_GRID_OPEN_IN_PANE, 5, Param(*edited)}}));
  const auto stored = db_->LoadLocalCameras("home@ravik.test");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Garage door");
  EXPECT_EQ(stored[0].secondUrl, server_->Url("/second"));
  // The panel goes before the cloud tools whose request thread it used, both before
  // HomeTest::TearDown.
  panel_.reset();
  cloud_.reset();
}

TEST_F(LocalCameraDialogTest, RemoveTakesItOutOfTheListTheTreeAndTheFile) {
  CDlgHomeDeviceManage& panel = MakePanel();
  LocalCameraRecord record{"lan-0123456789abcdef", "Garage", kPassword, "home@ravik.test",
                           server_->Url("/main"), "", "viewer", ""};
  ASSERT_TRUE(db_->SaveLocalCamera(record));
  panel.RemoveLocalCamera(record.uid);  // not listed yet: nothing happens
  EXPECT_EQ(db_->LoadLocalCameras("home@ravik.test").size(), 1u);
  AddStoredLocalCameras(db_.get(), "home@ravik.test", cameras_, nullptr);
  panel.RefillTree(false);
  QTreeWidgetItem* garage = panel.Tree()->Find(MakeTreeItemText("Garage"));
  ASSERT_NE(garage, nullptr);
  EXPECT_TRUE(panel.Tree()->Record(garage)->lanMark);
  // A listed camera is removed only after a confirmation box, found here as a child of the panel.
  panel.RemoveLocalCamera(record.uid);
  auto* ask = panel.findChild<QMessageBox*>();
  ASSERT_NE(ask, nullptr);
  ask->button(QMessageBox::Yes)->click();
  EXPECT_TRUE(db_->LoadLocalCameras("home@ravik.test").empty());
  EXPECT_EQ(panel.Tree()->Find(MakeTreeItemText("Garage")), nullptr);
  // Handed to the worker, which closes its pane and takes it out of the list.
  const auto posted = TakePosted();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back().message, unsigned(WM_GRID_OPEN_CLOSE));
}

}  // namespace
