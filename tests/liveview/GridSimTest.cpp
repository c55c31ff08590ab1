// The grid's own conveniences against the real simulator: automatic stream
// quality, drag and drop, and the keyboard, with real widgets on the
// offscreen platform, the real video library and a real Camera.db.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "LiveViewSimSuite.h"
#include "SimProcess.h"
#include "camera/CMyCamera.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "camera/IoCtrlTypes.h"
#include "camera/LibraryPoster.h"
#include "cloud/SignedInAccount.h"
#include "controls/CSkinButton.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/GridKeys.h"
#include "liveview/PaneDrop.h"
#include "liveview/WorkerMessages.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/QtWaitUntil.h"

namespace {

using namespace std::chrono_literals;

// 720p is what tells HD from SD (the pane's HD icon and the grid's rule);
// the low rate keeps the decoding cheap.
const char* kWorld = R"({
  "accounts": [ { "user": "grid@ravik.test", "password": "grid-pass1", "cameras": [
    { "uid": "RVKT-GR-001", "deviceName": "Porch", "devicePass": "pw1111", "deviceType": 91,
      "isShare": 0, "videoFps": 5, "hdSize": [1280, 720], "sdSize": [320, 180] },
    { "uid": "RVKT-GR-002", "deviceName": "Shed", "devicePass": "pw2222", "deviceType": 91,
      "isShare": 0, "videoFps": 5, "hdSize": [1280, 720], "sdSize": [320, 180] },
    { "uid": "RVKT-GR-003", "deviceName": "Gate", "devicePass": "pw3333", "deviceType": 91,
      "isShare": 0, "videoFps": 5, "hdSize": [1280, 720], "sdSize": [320, 180] },
    { "uid": "RVKT-GR-004", "deviceName": "Yard", "devicePass": "pw4444", "deviceType": 91,
      "isShare": 0, "videoFps": 5, "hdSize": [1280, 720], "sdSize": [320, 180] }
  ] } ]
})";

struct SimCameraInfo {
  std::string uid;
  std::string password;
};
const SimCameraInfo kPorch{"RVKT-GR-001", "pw1111"};
const SimCameraInfo kShed{"RVKT-GR-002", "pw2222"};
const SimCameraInfo kGate{"RVKT-GR-003", "pw3333"};
const SimCameraInfo kYard{"RVKT-GR-004", "pw4444"};

class GridSimTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(liveview_test::StartSuite("liveview_grid_sim_test", kWorld, sim)); }
  static void TearDownTestSuite() { liveview_test::StopSuite(sim); }

  void SetUp() override {
    home = liveview_test::FreshTestHome(state);
    state.autoQuality = 1;
    db = std::make_unique<CCameraDB>((home / "Camera.db").string());
    commands = std::make_unique<CommandChannel>(db.get(), cameras);
    SetHudService([](const HudRequest&) {});
    view = std::make_unique<QWidget>();
    view->resize(660, 400);
    view->show();
    // The simulator keeps a camera's quality from test to test; its command
    // log starts empty.
    for (const SimCameraInfo* c : {&kPorch, &kShed, &kGate, &kYard})
      sim->Control("DELETE", "/control/camera/" + c->uid + "/commands");
  }

  void TearDown() override {
    keys.reset();
    manager.reset();
    view.reset();
    cameras.Clear();
    SetHudService({});
    sessions.reset();
    commands.reset();
  }

  void MakeGrid(int layout) {
    sessions = std::make_unique<CameraSessions>(cameras, commands.get());
    const Services services{.state = &state,
                            .cameras = &cameras,
                            .database = db.get(),
                            .account = &account,
                            .commands = commands.get(),
                            .sessions = sessions.get()};
    manager = std::make_unique<CVideoWndManager>(view.get(), layout, services);
    manager->Create();
    manager->SetGridRect(view->rect());
  }

  CMyCamera& AddCamera(const SimCameraInfo& info, const char* typeCode = "091") {
    CMyCamera& camera = cameras.Append(std::make_unique<CMyCamera>(info.uid, info.uid, info.password));
    camera.SetTypeCode(typeCode);
    camera.commands = commands.get();
    db->SaveDeviceInfo(info.uid, info.uid, info.password, "", "grid@ravik.test", 91, 0, 0);
    return camera;
  }

  CVideoWnd* OpenAndShow(CMyCamera& camera) {
    EXPECT_TRUE(manager->Post(WM_GRID_OPEN_CLOSE, ActionOpen, CCameraList::IdentityOf(&camera)));
    EXPECT_TRUE(WaitUntilWithEvents([&] { return camera.videoWndIndex >= 0 && camera.connected; }, 20s));
    CVideoWnd* pane = manager->Pane(camera.videoWndIndex);
    EXPECT_TRUE(pane && WaitUntilWithEvents([&] { return pane->HasPicture(); }, 20s));
    return pane;
  }

  // What the simulator says about the camera.
  static std::string Describe(const SimCameraInfo& c) {
    std::string body;
    sim->Control("GET", "/control/camera/" + c.uid, &body);
    return body;
  }
  static std::string SimQuality(const SimCameraInfo& c) {
    std::smatch m;
    const std::string body = Describe(c);
    return std::regex_search(body, m, std::regex(R"re("quality"\s*:\s*"(HD|SD)")re")) ? m[1].str() : "?";
  }
  static int SimLinks(const SimCameraInfo& c) {
    std::smatch m;
    const std::string body = Describe(c);
    return std::regex_search(body, m, std::regex(R"re("links"\s*:\s*(\d+))re")) ? std::stoi(m[1].str()) : -1;
  }
  // How many stream-quality requests the camera received since the log was emptied.
  static int QualityRequests(const SimCameraInfo& c) {
    std::string body;
    sim->Control("GET", "/control/camera/" + c.uid + "/commands", &body);
    const std::regex type(R"re("type"\s*:\s*)re" + std::to_string(SetStreamQualityReq) + R"re(\b)re");
    return static_cast<int>(std::distance(std::sregex_iterator(body.begin(), body.end(), type), std::sregex_iterator()));
  }
  // The stream as the client decodes it.
  static bool ShowsHd(const CMyCamera& camera) { return camera.isHD == 1 && camera.pictureHeight >= 720; }
  static bool ShowsSd(const CMyCamera& camera) { return camera.isHD == 0 && camera.pictureHeight > 0 && camera.pictureHeight < 720; }

  // The events of a real drop of `data` on `target` at its centre.
  static bool DropOn(QWidget* target, QMimeData* data) {
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }

  static videolib_test::SimProcess* sim;
  ProcessState state;
  CCameraList cameras;
  std::filesystem::path home;
  std::unique_ptr<CCameraDB> db;
  std::unique_ptr<CommandChannel> commands;
  std::unique_ptr<CameraSessions> sessions;
  SignedInAccount account;
  std::unique_ptr<QWidget> view;
  std::unique_ptr<CVideoWndManager> manager;
  std::unique_ptr<GridKeys> keys;
};

videolib_test::SimProcess* GridSimTest::sim = nullptr;

// One pane alone keeps HD; the 4-pane grid asks for SD; the zoomed pane gets
// HD, but a second switch of one camera waits out the ten seconds since its
// first; a pane whose quality the user chose, and the model without the
// choice, are left alone.  No switch costs a reconnect.
TEST_F(GridSimTest, AutomaticQualityFollowsLayoutAndZoomAndLeavesChosenPanesAlone) {
  MakeGrid(1);
  CMyCamera& porch = AddCamera(kPorch);
  CVideoWnd* porchPane = OpenAndShow(porch);
  ASSERT_NE(porchPane, nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return ShowsHd(porch); }, 10s));
  QTest::qWait(2500);  // two poll ticks
  EXPECT_EQ(QualityRequests(kPorch), 0) << "alone, the camera keeps its HD";

  // The first switch is sent after this moment, so the spacing ends no sooner than 10 s on.
  const auto beforeFirstSwitch = std::chrono::steady_clock::now();
  manager->Post(WM_GRID_LAYOUT, 4, 0);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return ShowsSd(porch); }, 10s));
  EXPECT_EQ(SimQuality(kPorch), "SD");
  auto since = [&] { return std::chrono::steady_clock::now() - beforeFirstSwitch; };

  CMyCamera& shed = AddCamera(kShed);
  CMyCamera& gate = AddCamera(kGate, "168");  // the model without the quality button
  CVideoWnd* shedPane = OpenAndShow(shed);
  ASSERT_TRUE(OpenAndShow(gate));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return ShowsSd(shed); }, 10s));
  // The user's own choice pins the pane.
  ASSERT_NE(shedPane, nullptr);
  shedPane->PressQualityButton();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return ShowsHd(shed); }, 10s));

  // Zoomed within ten seconds of its switch to SD: HD comes, but only once they passed.
  manager->Zoom(porch.videoWndIndex);
  QTest::qWait(1500);
  if (since() < 9s) {
    EXPECT_TRUE(ShowsSd(porch)) << "the second switch waits";
    EXPECT_EQ(QualityRequests(kPorch), 1);
  }
  ASSERT_TRUE(WaitUntilWithEvents([&] { return ShowsHd(porch); }, 15s));
  EXPECT_GE(since(), 10s);
  EXPECT_EQ(QualityRequests(kPorch), 2);

  // Back in the grid: SD again after the spacing, with the pinned pane and
  // the model without the choice untouched all along.
  manager->UnZoom(porch.videoWndIndex);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return ShowsSd(porch); }, 15s));
  EXPECT_GE(since(), 20s) << "10 s after the second switch, itself 10 s after the first";
  EXPECT_EQ(QualityRequests(kPorch), 3);
  EXPECT_TRUE(ShowsHd(shed));
  EXPECT_EQ(QualityRequests(kShed), 2) << "the grid's SD and the user's HD";
  EXPECT_EQ(QualityRequests(kGate), 0);
  EXPECT_EQ(SimQuality(kGate), "HD");
  for (const SimCameraInfo* c : {&kPorch, &kShed, &kGate}) EXPECT_EQ(SimLinks(*c), 1) << c->uid << ": one link all along";
  EXPECT_EQ(porch.reconnectCounter, 0);
}

TEST_F(GridSimTest, TurnedOffTheGridLeavesTheCamerasAtHd) {
  state.autoQuality = 0;
  MakeGrid(4);
  CMyCamera& yard = AddCamera(kYard);  // still at its first HD
  ASSERT_TRUE(OpenAndShow(yard));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return ShowsHd(yard); }, 10s));
  QTest::qWait(2500);
  EXPECT_TRUE(ShowsHd(yard));
  EXPECT_EQ(QualityRequests(kYard), 0);
}

// A camera dragged from the list lands in the pane it is dropped on, whose
// camera closes; a pane dropped on another exchanges the two cameras; the
// stored pane indexes follow each time.  Anything else accepts no drop.
TEST_F(GridSimTest, DraggedCamerasAndPanesLandWhereTheyAreDropped) {
  state.autoQuality = 0;  // no quality switches in the way
  MakeGrid(4);
  CMyCamera& porch = AddCamera(kPorch);
  CMyCamera& shed = AddCamera(kShed);
  CMyCamera& gate = AddCamera(kGate);
  ASSERT_TRUE(OpenAndShow(porch));  // pane 0
  ASSERT_TRUE(OpenAndShow(shed));   // pane 1

  // From the list onto pane 1: the gate replaces the shed.
  std::unique_ptr<QMimeData> fromList(NewCameraDragData(CCameraList::IdentityOf(&gate)));
  ASSERT_TRUE(DropOn(manager->Pane(1), fromList.get()));
  ASSERT_TRUE(WaitUntilWithEvents(
      [&] {
        return manager->Pane(1)->Camera() == &gate && gate.connected && db->GetVideoWndIndex(kGate.uid) == 1 &&
               manager->SelectedIndex() == 1;
      },
      20s));
  EXPECT_EQ(gate.videoWndIndex, 1);
  EXPECT_EQ(db->GetVideoWndIndex(kGate.uid), 1);
  EXPECT_EQ(shed.inPane, 0);
  EXPECT_EQ(shed.cameraHandle.load(), nullptr) << "the replaced camera is closed";
  EXPECT_EQ(db->GetVideoWndIndex(kShed.uid), -1);

  // Pane 1 dragged onto pane 0: the two cameras change places, connected throughout.
  std::unique_ptr<QMimeData> pane(NewPaneDragData(1));
  ASSERT_TRUE(DropOn(manager->Pane(0), pane.get()));
  // The worker stores the indexes right after the exchange.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return db->GetVideoWndIndex(kPorch.uid) == 1; }, 10s));
  EXPECT_EQ(db->GetVideoWndIndex(kGate.uid), 0);
  EXPECT_EQ(manager->Pane(0)->Camera(), &gate);
  EXPECT_EQ(manager->Pane(1)->Camera(), &porch);
  EXPECT_EQ(porch.videoWndIndex, 1);
  EXPECT_EQ(gate.videoWndIndex, 0);
  EXPECT_TRUE(porch.connected && gate.connected);
  EXPECT_EQ(SimLinks(kPorch), 1);

  // A pane on itself, and the view between the panes, take no drop.
  std::unique_ptr<QMimeData> self(NewPaneDragData(0));
  EXPECT_FALSE(DropOn(manager->Pane(0), self.get()));
  std::unique_ptr<QMimeData> again(NewCameraDragData(CCameraList::IdentityOf(&shed)));
  EXPECT_FALSE(DropOn(view.get(), again.get()));
  QTest::qWait(300);
  EXPECT_EQ(shed.inPane, 0);
  EXPECT_EQ(manager->Pane(0)->Camera(), &gate);
}

// Every row of the F1 sheet, pressed: it does what the row says.
TEST_F(GridSimTest, EachShortcutDoesWhatTheSheetSays) {
  state.autoQuality = 0;
  MakeGrid(4);
  CMyCamera& porch = AddCamera(kPorch);
  CVideoWnd* pane = OpenAndShow(porch);
  ASSERT_EQ(pane, manager->Pane(0));
  GridKeyHooks hooks;
  hooks.toggleFullScreen = [this](int index) {
    if (manager->ZoomedIndex() == index)
      manager->UnZoom(index);
    else
      manager->Zoom(index);
  };
  AddPaneKeyHooks(hooks, *manager);
  keys = std::make_unique<GridKeys>(view.get(), *manager, std::move(hooks));
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view.get(), static_cast<Qt::Key>(key), modifiers);
  };
  auto selected = [&](int index) { return WaitUntilWithEvents([&] { return manager->SelectedIndex() == index; }, 5s); };

  const std::vector<ShortcutRow> rows = keys->Rows();
  ASSERT_FALSE(rows.empty());
  for (const ShortcutRow& row : rows) {
    SCOPED_TRACE(row.keys.toStdString() + ": " + LoadText(row.textId));
    EXPECT_FALSE(LoadText(row.textId).empty());
    switch (row.textId) {
      case TextId::kShortcutFullScreen:
        press(Qt::Key_F11);
        EXPECT_EQ(manager->ZoomedIndex(), 0);
        press(Qt::Key_F11);
        EXPECT_EQ(manager->ZoomedIndex(), -1);
        break;
      case TextId::kShortcutLeaveFullScreen:
        press(Qt::Key_Escape);
        EXPECT_EQ(manager->ZoomedIndex(), -1) << "nothing to leave";
        press(Qt::Key_F11);
        ASSERT_EQ(manager->ZoomedIndex(), 0);
        press(Qt::Key_Escape);
        EXPECT_EQ(manager->ZoomedIndex(), -1);
        break;
      case TextId::kShortcutLayouts: {
        const std::pair<int, int> layouts[] = {{Qt::Key_1, 1}, {Qt::Key_6, 6}, {Qt::Key_9, 9}, {Qt::Key_0, 16}, {Qt::Key_4, 4}};
        for (auto [key, count] : layouts) {
          press(key, Qt::ControlModifier);
          EXPECT_TRUE(WaitUntilWithEvents([&] { return manager->LayoutCount() == count; }, 5s)) << count;
        }
        EXPECT_EQ(manager->Pane(0)->Camera(), &porch) << "pane 0 is in every layout";
        break;
      }
      case TextId::kShortcutMoveSelection:
        // Around the 2 x 2 grid: right, down, left, up.
        press(Qt::Key_Right);
        EXPECT_TRUE(selected(1));
        press(Qt::Key_Down);
        EXPECT_TRUE(selected(3));
        press(Qt::Key_Left);
        EXPECT_TRUE(selected(2));
        press(Qt::Key_Up);
        EXPECT_TRUE(selected(0));
        press(Qt::Key_Up);  // the edge: stays
        QTest::qWait(200);
        EXPECT_EQ(manager->SelectedIndex(), 0);
        break;
      case TextId::kShortcutSnapshot: {
        auto pictures = [&] {
          return std::distance(std::filesystem::directory_iterator(home / "pictures"), std::filesystem::directory_iterator());
        };
        press(Qt::Key_S);
        EXPECT_TRUE(WaitUntilWithEvents([&] { return pictures() == 1; }, 10s));
        break;
      }
      case TextId::kShortcutRecord:
        press(Qt::Key_R);
        EXPECT_TRUE(WaitUntilWithEvents([&] { return porch.recording == 1; }, 10s));
        press(Qt::Key_R);
        EXPECT_TRUE(WaitUntilWithEvents([&] { return porch.recording == 0; }, 10s));
        break;
      case TextId::kShortcutListen:
        press(Qt::Key_L);
        // The button's own press: its tip turns to "stop" at once; without a
        // sound server the speaker's failure ends the listening again.
        EXPECT_TRUE(WaitUntilWithEvents(
            [&] { return pane->Button(kButtonListen)->toolTip().toStdString() == LoadText(TextId::kStopListening); }, 5s));
        if (std::getenv("RAVIK_TEST_PULSE")) {
          EXPECT_TRUE(WaitUntilWithEvents([&] { return porch.listening == 1; }, 5s));
          press(Qt::Key_L);
          EXPECT_TRUE(WaitUntilWithEvents([&] { return porch.listening == 0; }, 5s));
        }
        break;
      case TextId::kShortcutHelp: {
        press(Qt::Key_F1);
        ASSERT_TRUE(WaitUntilWithEvents([&] { return keys->Sheet() && keys->Sheet()->isVisible(); }, 5s));
        const std::vector<ShortcutRow>& shown = keys->Sheet()->Rows();
        ASSERT_EQ(shown.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
          EXPECT_EQ(shown[i].keys, rows[i].keys);
          EXPECT_EQ(shown[i].textId, rows[i].textId);
        }
        EXPECT_EQ(keys->Sheet()->windowTitle().toStdString(), LoadText(TextId::kShortcutSheetTitle));
        keys->Sheet()->close();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        break;
      }
      case TextId::kShortcutStatistics:
        press(Qt::Key_I);
        EXPECT_TRUE(manager->Pane(0)->StatisticsShown() && manager->Pane(3)->StatisticsShown());
        press(Qt::Key_I);
        EXPECT_FALSE(manager->Pane(0)->StatisticsShown() || manager->Pane(3)->StatisticsShown());
        break;
      case TextId::kShortcutResetZoom: {
        const QPointF corner(pane->PictureRect().topLeft() + QPoint(5, 5));
        QWheelEvent wheel(corner, pane->mapToGlobal(corner), QPoint(), QPoint(0, 2 * 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane, &wheel);
        ASSERT_GT(pane->ZoomFactor(), 1.0);
        press(Qt::Key_0);
        EXPECT_EQ(pane->ZoomFactor(), 1.0);
        break;
      }
      case TextId::kShortcutTalk:
        // Talking needs a microphone: only where the test's sound server runs.
        if (std::getenv("RAVIK_TEST_PULSE")) {
          QTest::keyPress(view.get(), Qt::Key_Space);
          EXPECT_TRUE(WaitUntilWithEvents([&] { return porch.speaking == 1; }, 5s)) << "not talking while held";
          QTest::keyRelease(view.get(), Qt::Key_Space);
          EXPECT_TRUE(WaitUntilWithEvents([&] { return porch.speaking == 0; }, 5s)) << "still talking after release";
        }
        break;
      case TextId::kMoveCameraKeys:
      case TextId::kZoomCameraKeys: {
        // Only an ONVIF camera moves (OnvifPaneTest); here the keys leave the selection alone.
        const int before = manager->SelectedIndex();
        press(row.textId == TextId::kMoveCameraKeys ? Qt::Key_Right : Qt::Key_PageUp, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(manager->SelectedIndex(), before);
        break;
      }
      default:
        ADD_FAILURE() << "a row without a check";
    }
  }

  // A text field keeps its letters: S types, it takes no snapshot.
  auto* field = new QLineEdit(view.get());  // the view owns it
  field->show();
  field->setFocus();
  const auto before = std::distance(std::filesystem::directory_iterator(home / "pictures"), std::filesystem::directory_iterator());
  QTest::keyClick(field, Qt::Key_S);
  QTest::qWait(500);
  EXPECT_EQ(field->text(), QStringLiteral("s"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / "pictures"), std::filesystem::directory_iterator()), before);
}

}  // namespace
