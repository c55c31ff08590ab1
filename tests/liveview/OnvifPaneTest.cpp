// An ONVIF camera in a real pane (offscreen platform, real video library,
// GStreamer's RTSP server for its picture, a moving camera on loopback for
// its controls): the camera keys move it while held and every way of letting
// go stops it, a camera hours off signs in at once, and its pane menu sets
// its clock and keeps its presets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "LiveViewSimSuite.h"
#include "PtzCamera.h"
#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/CameraSessions.h"
#include "camera/CommandChannel.h"
#include "camera/LibraryPoster.h"
#include "camera/LocalCameras.h"
#include "cloud/SignedInAccount.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/GridKeys.h"
#include "liveview/PtzPresetsDialog.h"
#include "liveview/WorkerMessages.h"
#include "onvifcam/CameraControls.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/QtWaitUntil.h"
#include "support/RtspTestServer.h"
#include "videolib/VelmorVideoSDK.h"

// This is QtGui's exported routine that sends a ShortcutOverride event; it returns true when the
// event was accepted, and in that case the key press that would follow is not delivered.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

using namespace std::chrono_literals;
const char* kAccount = "onvif@ravik.test";

class OnvifPaneTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("liveview_onvif_test"), nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    dir_ = new QTemporaryDir;
    // Only a main stream is served, because the ONVIF camera's picture needs just one.
    const std::string main = RtspTestServer::MakeStream(dir_->path().toStdString(), "h264", 640, 360, 2);
    server_ = new RtspTestServer;
    if (!main.empty()) server_->Start({{"/main", main}}, "viewer", "pane-pass", dir_->path().toStdString());
    apiInitVelmorVideoSDK();
    InstallVideoLibraryPoster();
  }
  static void TearDownTestSuite() {
    apiReleaseVelmorVideoSDK();
    delete server_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->Running()) << server_->Error();
    home = liveview_test::FreshTestHome(state);
    state.loginUserName.Set(kAccount);
    db = std::make_unique<CCameraDB>((home / "Camera.db").string());
    commands = std::make_unique<CommandChannel>(db.get(), cameras);
    // Every HUD request is kept so the tests can check the last message's text and style.
    SetHudService([this](const HudRequest& request) { huds.push_back(request); });
    view = std::make_unique<QWidget>();
    view->resize(660, 400);
    view->show();
    sessions = std::make_unique<CameraSessions>(cameras, commands.get());
    const Services services{.state = &state,
                            .cameras = &cameras,
                            .database = db.get(), .account = &account, .commands = commands.get(),
                            .sessions = sessions.get()};
    manager = std::make_unique<CVideoWndManager>(view.get(), 4, services);
    manager->Create();
    manager->SetGridRect(view->rect());
    // The controls are handed to the manager so that a pane with a device URL gets an ONVIF
    // control.
    manager->SetCameraControls(&controls);
    GridKeyHooks hooks;
    AddPaneKeyHooks(hooks, *manager);
    // GridKeys is parented to the view and dies with it; the fixture only borrows the pointer.
    keys = new GridKeys(view.get(), *manager, std::move(hooks));  // the view owns it
    view->activateWindow();
    // Key events reach the grid only through the active window, so setup fails if activation never
    // comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  void TearDown() override {
    manager.reset();
    view.reset();
    cameras.Clear();
    SetHudService({});
    sessions.reset();
    commands.reset();
  }

  // The ONVIF camera shown in a pane, its controls learnt.
  CVideoWnd* Show(const onvifcam_test::PtzCamera& onvif,
                  onvifcam::LearnState learnt = onvifcam::LearnState::kLearnt) {
    // No second stream; the last field is the loopback camera's device URL, which is what gives
    // the pane its camera controls.
    const LocalCameraRecord record{"lan-00000000000000bb", "Gate", "pane-pass", kAccount,
                                   server_->Url("/main"), "", "viewer", onvif.DeviceUrl()};
    EXPECT_TRUE(db->SaveLocalCamera(record));
    EXPECT_EQ(AddStoredLocalCameras(db.get(), kAccount, cameras, commands.get()), 1u);
    camera = cameras.FindByUid(record.uid);
    // On any failure Show returns nullptr, and every test asserts against that.
    if (!camera) return nullptr;
    manager->Post(WM_GRID_OPEN_CLOSE, ActionOpen, CCameraList::IdentityOf(camera));
    if (!WaitUntilWithEvents([&] { return camera->videoWndIndex >= 0 && camera->connected; }, 20s)) return nullptr;
    CVideoWnd* pane = manager->Pane(camera->videoWndIndex);
    // The camera keys act on the selected pane, so this one is selected and the wait lasts until
    // the manager reports it.
    manager->Post(WM_GRID_SELECT, 0, pane->AsParam());
    WaitUntilWithEvents([&] { return manager->SelectedIndex() == pane->PaneIndex(); });
    onvifcam::CameraControl* control = pane->OnvifControl();
    EXPECT_NE(control, nullptr);
    // The wait ends only on the expected learn state, so the password test passes kFailed here.
    EXPECT_TRUE(WaitUntilWithEvents([&] { return control && control->learnState() == learnt; }));
    return pane;
  }

  // What a held key sends while it repeats, as X11 does: a release and a press, both marked.
  void Repeat(Qt::Key key, int times) {
    // Each repeat is an autorepeat release followed by a shortcut override; if the override is
    // accepted the press is skipped, as Qt would skip it, so only an unclaimed key gets its
    // repeated press.
    for (int i = 0; i < times; ++i) {
      QKeyEvent release(QEvent::KeyRelease, key, Qt::ShiftModifier, QString(), true);
      QApplication::sendEvent(view.get(), &release);
      if (qt_sendShortcutOverrideEvent(view.get(), 0, key, Qt::ShiftModifier, QString(), true, 1)) continue;
      QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier, QString(), true);
      QApplication::sendEvent(view.get(), &press);
    }
  }

  QMenu* OpenMenu(CVideoWnd* pane) {
    // The context menu is raised at the centre of the picture, where the pane offers its camera
    // menu; nullptr comes back if no child named CameraMenu appears.
    const QPoint inside = pane->PictureRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, pane->mapToGlobal(inside));
    QApplication::sendEvent(pane, &event);
    return pane->findChild<QMenu*>(QStringLiteral("CameraMenu"));
  }

  ProcessState state;
  CCameraList cameras;
  std::filesystem::path home;
  std::unique_ptr<CCameraDB> db;
  std::unique_ptr<CommandChannel> commands;
  std::unique_ptr<CameraSessions> sessions;
  onvifcam::CameraControls controls;
  std::unique_ptr<QWidget> view;
  std::unique_ptr<CVideoWndManager> manager;
  GridKeys* keys = nullptr;
  SignedInAccount account;
  CMyCamera* camera = nullptr;
  std::vector<HudRequest> huds;
  static QTemporaryDir* dir_;
  static RtspTestServer* server_;
};

QTemporaryDir* OnvifPaneTest::dir_;
RtspTestServer* OnvifPaneTest::server_;

TEST_F(OnvifPaneTest, TheKeysMoveWhileHeldAndEveryWayOfLettingGoStops) {
  // A camera clock five hours off must still accept every request, which refusedRequests() checks
  // below.
  onvifcam_test::PtzCamera onvif({.clockOffset = 5h, .username = "viewer", .password = "pane-pass"});
  CVideoWnd* pane = Show(onvif);
  ASSERT_NE(pane, nullptr);
  // Both helpers wait for an exact total, so an extra move or stop makes the wait fail instead of
  // passing early.
  auto moves = [&](int n) { return WaitUntilWithEvents([&] { return onvif.Count("ContinuousMove") == n; }); };
  auto stops = [&](int n) { return WaitUntilWithEvents([&] { return onvif.Count("Stop") == n; }); };

  // Held with the key repeating, then released: one move, one stop.
  QTest::keyPress(view.get(), Qt::Key_Left, Qt::ShiftModifier);
  ASSERT_TRUE(moves(1));
  // Twenty release-and-press pairs, all marked as repeats, must neither send a second move nor
  // stop the first.
  Repeat(Qt::Key_Left, 20);
  QTest::keyPress(view.get(), Qt::Key_Left, Qt::ShiftModifier);  // a press without its release: still held
  // Releasing the arrow with Shift already up still counts as letting go.
  QTest::keyRelease(view.get(), Qt::Key_Left, Qt::NoModifier);   // Shift let go first
  ASSERT_TRUE(stops(1));
  // The whole PTZ log is compared, so any extra request in between fails the test.
  EXPECT_EQ(onvif.PtzLog(), (std::vector<std::string>{"ContinuousMove", "Stop"}));
  EXPECT_EQ(onvif.refusedRequests(), 0) << "the camera hours off refused a request";
  EXPECT_EQ(manager->SelectedIndex(), pane->PaneIndex()) << "the camera keys moved the selection";

  struct LettingGo {
    const char* what;
    Qt::Key key;
    std::function<void()> go;
  };
  // Each entry starts a move with its own key and then ends the hold in its own way, without a key
  // release.
  const LettingGo ways[] = {
      {"the window deactivated", Qt::Key_Up,
       [&] {
         QEvent deactivate(QEvent::WindowDeactivate);
         QApplication::sendEvent(view.get(), &deactivate);
       }},
      {"another pane selected", Qt::Key_PageUp,
       [&] { manager->Post(WM_GRID_SELECT, 0, manager->Pane((pane->PaneIndex() + 1) % 4)->AsParam()); }},
      {"the connection lost", Qt::Key_Down,
       [&] {
         // As the session's status thread reports it.
         camera->connected = 0;
         // The change is reported from a thread other than the GUI thread; join makes sure the
         // call has finished before the stop is awaited.
         std::thread([pane] { pane->ConnectionChanged(); }).join();
       }},
  };
  // This counts the moves sent so far, starting from the one in the first part of the test.
  int held = 1;
  for (const LettingGo& way : ways) {
    SCOPED_TRACE(way.what);
    // The pane is selected again because the previous way may have selected another one.
    manager->Post(WM_GRID_SELECT, 0, pane->AsParam());
    ASSERT_TRUE(WaitUntilWithEvents([&] { return manager->SelectedIndex() == pane->PaneIndex(); }));
    // The window is reactivated because the first way deactivated it, and key presses need an
    // active window.
    view->activateWindow();
    QTest::keyPress(view.get(), way.key, Qt::ShiftModifier);
    ASSERT_TRUE(moves(++held));
    way.go();
    ASSERT_TRUE(stops(held));
    // The release that arrives after the stop must not send a second stop; the equal totals at the
    // end check this.
    QTest::keyRelease(view.get(), way.key, Qt::ShiftModifier);  // the late release owes nothing
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(onvif.Count("ContinuousMove"), onvif.Count("Stop"));
}

TEST_F(OnvifPaneTest, ThePaneMenuSetsTheClockAndKeepsPresets) {
  // The clock is two hours behind, which the menu should report until it is synchronised.
  onvifcam_test::PtzCamera onvif({.clockOffset = -2h, .username = "viewer", .password = "pane-pass"});
  CVideoWnd* pane = Show(onvif);
  ASSERT_NE(pane, nullptr);

  QMenu* menu = OpenMenu(pane);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("CameraClockOffState")), nullptr) << "the clock 2 h off untold";
  QAction* sync = menu->findChild<QAction*>(QStringLiteral("SyncCameraClockAction"));
  ASSERT_NE(sync, nullptr);
  sync->trigger();
  menu->close();
  // Synchronising counts as done once the camera's clock is within two seconds and a HUD message
  // has appeared.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return std::chrono::abs(onvif.ClockOffset()) <= 2s && !huds.empty(); }));
  EXPECT_EQ(huds.back().style, HudSuccess);
  EXPECT_EQ(onvif.refusedRequests(), 0);
  menu = OpenMenu(pane);
  ASSERT_NE(menu, nullptr);
  // With the clock set, the menu no longer carries the off-clock state.
  EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("CameraClockOffState")), nullptr) << "a clock set still told off";

  QAction* presets = menu->findChild<QAction*>(QStringLiteral("CameraPresetsAction"));
  ASSERT_NE(presets, nullptr);
  presets->trigger();
  menu->close();
  auto* dialog = view->findChild<PtzPresetsDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The dialog asks for the presets once, and a non-empty status shows that the answer came back.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return onvif.Count("GetPresets") == 1 && dialog->Status()->text() != ""; }));
  dialog->NameField()->setText(QStringLiteral("Driveway"));
  dialog->SaveNamed();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return dialog->List()->count() == 1; }));
  EXPECT_EQ(dialog->List()->item(0)->text(), QStringLiteral("Driveway"));
  dialog->List()->setCurrentRow(0);
  dialog->GoToChosen();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !onvif.LastPresetGoneTo().empty(); }));
  dialog->RemoveChosen();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return onvif.Presets().empty() && dialog->List()->count() == 0; }));

  // A preset removed by another client: the window says what the camera said.
  dialog->NameField()->setText(QStringLiteral("Porch"));
  dialog->SaveNamed();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return dialog->List()->count() == 1; }));
  dialog->List()->setCurrentRow(0);
  const std::string token = onvif.Presets().begin()->first;
  // The preset is removed through the control, behind the dialog's back, and the callback ignores
  // the result, so the dialog still lists it.
  pane->OnvifControl()->RemovePreset(token, [](const onvif::CallResult&) {});
  ASSERT_TRUE(WaitUntilWithEvents([&] { return onvif.Presets().empty(); }));
  dialog->GoToChosen();
  // Going to a preset that no longer exists must show the camera's own fault text in the status.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return dialog->Status()->text().contains(QStringLiteral("No such preset")); }));
  dialog->close();
}

TEST_F(OnvifPaneTest, AnotherPasswordIsToldAsSuchAndMovesNothing) {
  // The password differs from the one stored in the record, so learning is expected to end in
  // kFailed.
  onvifcam_test::PtzCamera onvif({.username = "viewer", .password = "changed-on-the-camera"});
  CVideoWnd* pane = Show(onvif, onvifcam::LearnState::kFailed);
  ASSERT_NE(pane, nullptr);
  huds.clear();
  QTest::keyPress(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  // A camera key on a camera whose password was refused produces a HUD message instead of any
  // movement.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !huds.empty(); }, 10s));
  EXPECT_EQ(huds.back().text, LoadText(TextId::kCameraPasswordRefused));
  QTest::keyRelease(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  QCoreApplication::processEvents();
  // No PTZ request at all reached the camera, neither a move nor a stop.
  EXPECT_TRUE(onvif.PtzLog().empty());

  QMenu* menu = OpenMenu(pane);
  ASSERT_NE(menu, nullptr);
  // The pane menu also shows the refused-password state.
  EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("CameraPasswordRefusedState")), nullptr);
  menu->close();
}

}  // namespace
