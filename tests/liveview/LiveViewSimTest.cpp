// Panes and the grid against the real simulator: the real video library over
// the real link, real widgets on the offscreen platform, a real Camera.db.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "LiveViewSimSuite.h"
#include "SimProcess.h"
#include "SmallTmpfs.h"
#include "camera/CMyCamera.h"
#include "camera/CameraSessions.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "camera/LibraryPoster.h"
#include "camera/VideoLibraryApi.h"
#include "cloud/SignedInAccount.h"
#include "controls/CSkinButton.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/WorkerMessages.h"
#include "platform/ShellActions.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/QtWaitUntil.h"

namespace {

const char* kWorld = R"({
  "accounts": [ { "user": "lv@ravik.test", "password": "lv-pass1", "cameras": [
    { "uid": "RVKT-LV-001", "deviceName": "Porch", "devicePass": "pw1234", "deviceType": 91,
      "isShare": 0, "videoFps": 15, "hdSize": [320, 180], "sdSize": [160, 90] },
    { "uid": "RVKT-LV-002", "deviceName": "Shed", "devicePass": "pw5678", "deviceType": 91,
      "isShare": 0, "videoFps": 15, "hdSize": [320, 180], "sdSize": [160, 90] }
  ] } ]
})";

class RecordingShell : public ShellActions {
 public:
  bool OpenFolder(const std::string& folder) override {
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(folder);
    return true;
  }
  std::vector<std::string> Opened() {
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
  }
  std::mutex mutex;
  std::vector<std::string> opened;
};

class LiveViewSimTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(liveview_test::StartSuite("liveview_sim_test", kWorld, sim)); }
  static void TearDownTestSuite() { liveview_test::StopSuite(sim); }

  void SetUp() override {
    home = liveview_test::FreshTestHome(state);
    state.autoHideToolTime = 5;
    db = std::make_unique<CCameraDB>((home / "Camera.db").string());
    commands = std::make_unique<CommandChannel>(db.get(), cameras);
    shell = std::make_shared<RecordingShell>();
    SetHudService([this](const HudRequest& r) {
      std::lock_guard<std::mutex> lock(hudMutex);
      hud.push_back(r.textId);
    });
    view = std::make_unique<QWidget>();
    view->resize(660, 400);
    view->show();
  }

  void TearDown() override {
    manager.reset();
    view.reset();
    cameras.Clear();
    SetHudService({});
    sessions.reset();
    commands.reset();
  }

  void MakeGrid(int layout, GridUiHooks hooks = {}) {
    sessions = std::make_unique<CameraSessions>(cameras, commands.get());
    const Services services{.state = &state,
                            .cameras = &cameras,
                            .database = db.get(),
                            .account = &account,
                            .commands = commands.get(),
                            .sessions = sessions.get(),
                            .shell = shell.get()};
    manager = std::make_unique<CVideoWndManager>(view.get(), layout, services, std::move(hooks));
    manager->Create();
    manager->SetGridRect(view->rect());
  }

  CMyCamera& AddCamera(const char* name, const char* uid, const char* password) {
    CMyCamera& camera = cameras.Append(std::make_unique<CMyCamera>(name, uid, password));
    camera.SetTypeCode("091");
    camera.commands = commands.get();
    return camera;
  }

  void Open(CMyCamera& camera) {
    ASSERT_TRUE(manager->Post(WM_GRID_OPEN_CLOSE, ActionOpen, CCameraList::IdentityOf(&camera)));
  }

  // Opens a camera and waits until its pane has shown a picture.
  CVideoWnd* OpenAndShow(CMyCamera& camera) {
    Open(camera);
    EXPECT_TRUE(WaitUntilWithEvents([&] { return camera.videoWndIndex >= 0 && camera.connected; }));
    CVideoWnd* pane = manager->Pane(camera.videoWndIndex);
    EXPECT_TRUE(pane && WaitUntilWithEvents([&] { return pane->HasPicture(); }));
    return pane;
  }

  std::vector<int> HudTexts() {
    std::lock_guard<std::mutex> lock(hudMutex);
    return hud;
  }

  static videolib_test::SimProcess* sim;
  ProcessState state;
  CCameraList cameras;
  std::filesystem::path home;
  std::unique_ptr<CCameraDB> db;
  std::unique_ptr<CommandChannel> commands;
  std::unique_ptr<CameraSessions> sessions;
  SignedInAccount account;
  std::shared_ptr<RecordingShell> shell;
  std::mutex hudMutex;
  std::vector<int> hud;
  std::unique_ptr<QWidget> view;
  std::unique_ptr<CVideoWndManager> manager;
};

videolib_test::SimProcess* LiveViewSimTest::sim = nullptr;

// The simulator's colour bars in RGB (BT.601, studio range).
QColor BarColour(int y, int u, int v) {
  const double c = 1.164 * (y - 16);
  auto clamp = [](double x) { return std::max(0, std::min(255, static_cast<int>(x + 0.5))); };
  return QColor(clamp(c + 1.596 * (v - 128)), clamp(c - 0.392 * (u - 128) - 0.813 * (v - 128)),
                clamp(c + 2.017 * (u - 128)));
}

bool NearAnyBar(QColor pixel) {
  static const QColor bars[] = {BarColour(235, 128, 128), BarColour(210, 16, 146), BarColour(170, 166, 16),
                                BarColour(145, 54, 34),   BarColour(106, 202, 222), BarColour(81, 90, 240),
                                BarColour(41, 240, 110),  BarColour(16, 128, 128)};
  for (const QColor& bar : bars) {
    if (std::abs(bar.red() - pixel.red()) < 40 && std::abs(bar.green() - pixel.green()) < 40 &&
        std::abs(bar.blue() - pixel.blue()) < 40)
      return true;
  }
  return false;
}

// The pane's menu as a right click in the middle of its picture opens it.
QMenu* RightClick(CVideoWnd* pane) {
  const QPoint at = pane->PictureRect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->mapToGlobal(at));
  QCoreApplication::sendEvent(pane, &event);
  return pane->findChild<QMenu*>("CameraMenu");
}

// The pane's menu does what its hidden settings button would: the camera's
// settings record arrives and the grid asks for the settings window.
TEST_F(LiveViewSimTest, PaneMenuCameraSettingsOpensTheSettingsWindow) {
  int opened = -1;
  GridUiHooks hooks;
  hooks.openSettingsWindow = [&](CVideoWnd& pane) { opened = pane.PaneIndex(); };
  MakeGrid(1, std::move(hooks));
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  QMenu* menu = RightClick(pane);
  ASSERT_NE(menu, nullptr);
  auto* action = menu->findChild<QAction*>("CameraSettingsAction");
  ASSERT_TRUE(action && action->isEnabled());
  action->trigger();
  menu->close();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return opened == pane->PaneIndex(); }));
  EXPECT_TRUE(camera.Settings().has_value());
  EXPECT_TRUE(pane->HasSettingsWindow());
  const std::vector<int> texts = HudTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), TextId::kLoading), texts.end());
  manager->SettingsWindowClosed(pane->PaneIndex());
}

TEST_F(LiveViewSimTest, PanePaintsTheCamerasTestPattern) {
  MakeGrid(1);
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return pane->grab().toImage().pixelColor(pane->PictureRect().center()) != Qt::black; }));

  const QImage shot = pane->grab().toImage();
  const QRect picture = pane->PictureRect();
  // A line through the bars at 40 % of the height: above the bouncing square
  // and below the frame number.
  const int y = picture.top() + picture.height() * 2 / 5;
  int onBars = 0, samples = 0;
  std::vector<QRgb> distinct;
  for (int x = picture.left() + 4; x < picture.right() - 4; x += 7, ++samples) {
    const QColor pixel = shot.pixelColor(x, y);
    if (NearAnyBar(pixel)) ++onBars;
    bool seen = false;
    for (QRgb d : distinct)
      if (std::abs(qRed(d) - pixel.red()) < 40 && std::abs(qGreen(d) - pixel.green()) < 40 &&
          std::abs(qBlue(d) - pixel.blue()) < 40)
        seen = true;
    if (!seen) distinct.push_back(pixel.rgb());
  }
  EXPECT_GE(onBars * 10, samples * 8) << onBars << " of " << samples << " samples match a bar colour";
  EXPECT_GE(distinct.size(), 5u) << "the bars should show several colours side by side";
  // The title bar sits above the picture in its own colour.
  EXPECT_EQ(shot.pixelColor(pane->width() / 2, 2).rgb() & 0xFFFFFF, QColor(4, 20, 32).rgb() & 0xFFFFFF);
}

TEST_F(LiveViewSimTest, PaneThatNeverConnectsOffersOnlyCloseAndShowsRedText) {
  MakeGrid(4);
  CMyCamera& camera = AddCamera("Garage", "RVKT-LV-001", "wrong-password");
  Open(camera);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.videoWndIndex == 0; }));
  CVideoWnd* pane = manager->Pane(0);
  // The connection attempt fails for good (a wrong password), then the pane repaints.
  ASSERT_TRUE(WaitUntilWithEvents([&] {
    VELMOR_HANDLE h = camera.cameraHandle.load();
    return h && apiCameraGetConnectionStateOfChannel(h, 0) == CONNECTION_STATE_WRONG_PASSWORD;
  }));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !pane->grab().isNull(); }));
  EXPECT_EQ(camera.connected, 0);

  const QImage shot = pane->grab().toImage();
  struct Expect {
    int id;
    bool enabled;
  };
  for (const Expect& e : {Expect{kButtonClose, true}, Expect{kButtonSettings, false}, Expect{kButtonListen, false},
                          Expect{kButtonCapture, false}, Expect{kButtonRecord, false}, Expect{kButtonSpeak, false},
                          Expect{kButtonQuality, false}})
    EXPECT_EQ(pane->Button(e.id)->isEnabled(), e.enabled) << "button " << e.id;
  EXPECT_FALSE(pane->Button(kButtonSettings)->isVisible());

  int red = 0;
  for (int y = 0; y < CVideoWnd::kTitleHeight; ++y)
    for (int x = 0; x < 120; ++x)
      if (shot.pixelColor(x, y).red() > 200 && shot.pixelColor(x, y).green() < 60) ++red;
  EXPECT_GT(red, 10) << "the connecting text is drawn in red";
}

// Library calls that wait for camera threads, by the thread they ran on.
std::atomic<int> uiThreadWaits{0};
std::atomic<int> otherThreadConnects{0};

bool OnUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

TEST_F(LiveViewSimTest, ThePollStopsAndReconnectsOffTheUserInterfaceThread) {
  CameraApi().cameraStopAndDisconnect = [](VELMOR_HANDLE h) {
    if (OnUiThread()) ++uiThreadWaits;
    apiCameraStopAndDisconnect(h);
  };
  CameraApi().cameraConnect = [](VELMOR_HANDLE h) {
    if (OnUiThread())
      ++uiThreadWaits;
    else
      ++otherThreadConnects;
    return apiCameraConnect(h);
  };
  MakeGrid(4);
  // A camera that never connects: the poll stops it on its first tick and
  // connects it again on its third.
  CMyCamera& camera = AddCamera("Garage", "RVKT-LV-001", "wrong-password");
  Open(camera);
  // The attach connects once; the poll's third tick connects again.
  EXPECT_TRUE(WaitUntilWithEvents([&] { return otherThreadConnects >= 2; }));
  EXPECT_EQ(camera.connected, 0);
  EXPECT_EQ(uiThreadWaits, 0);
  manager.reset();
  CameraApi() = VideoLibraryApi{};
}

// The snapshot and the recording's start each write a file; the pane's
// buttons hand them to the grid worker, and what the user sees stays: the
// picture folder opens after a capture, the recording runs, and a manual
// stop opens the video folder.
std::atomic<int> uiThreadFileWrites{0};
std::atomic<int> otherThreadFileWrites{0};

void CountFileWrite() { ++(OnUiThread() ? uiThreadFileWrites : otherThreadFileWrites); }

TEST_F(LiveViewSimTest, ThePanesCaptureAndRecordButtonsWriteOffTheUserInterfaceThread) {
  // The grid goes first: entries change only while no camera is attached.
  struct RestoreApi {
    std::unique_ptr<CVideoWndManager>& grid;
    ~RestoreApi() {
      grid.reset();
      CameraApi() = VideoLibraryApi{};
    }
  } restore{manager};
  CameraApi().cameraSnapshot = [](VELMOR_HANDLE h, int channel, const char* folder) {
    CountFileWrite();
    return apiCameraSnapshot(h, channel, folder);
  };
  CameraApi().startRecording = [](VELMOR_HANDLE h, const char* folder, int width, int height) {
    CountFileWrite();
    return apiCameraStartRecordingForMP4(h, folder, width, height);
  };
  MakeGrid(1);
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] {
    return pane->Button(kButtonCapture)->isEnabled() && pane->Button(kButtonRecord)->isEnabled();
  }));
  const auto files = [&](const char* folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home / folder)) count += entry.is_regular_file();
    return count;
  };

  pane->Button(kButtonCapture)->click();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return shell->Opened().size() == 1; }));
  EXPECT_EQ(shell->Opened()[0], state.savePicPath.Get());
  EXPECT_EQ(files("pictures"), 1);

  pane->Button(kButtonRecord)->click();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.recording == 1; }));
  EXPECT_EQ(files("videos"), 1);
  pane->Button(kButtonRecord)->click();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.recording == 0 && shell->Opened().size() == 2; }));
  EXPECT_EQ(shell->Opened()[1], state.saveVideoPath.Get());

  EXPECT_EQ(uiThreadFileWrites, 0);
  EXPECT_EQ(otherThreadFileWrites, 2);
  EXPECT_TRUE(HudTexts().empty());
}

TEST_F(LiveViewSimTest, AllDayRecordingRestartsAfterTenMinutesAndNeverOpensTheFolder) {
  state.autoRecordVideo = 1;
  MakeGrid(1);
  ASSERT_TRUE(manager->Post(WM_GRID_START_POLL, 0, 0));  // its ticks drive all-day recording
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.recording == 1; })) << "the first tick with a picture starts recording";

  // The record button only explains itself.
  pane->PressRecordButton();
  EXPECT_EQ(camera.recording, 1);
  EXPECT_EQ(HudTexts(), std::vector<int>{134});

  auto files = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "videos"))
      if (entry.is_regular_file()) ++count;
    return count;
  };
  // Some whole fragments in the first file before it is cut.
  const auto recordingPath = [&] {
    char path[1024] = {};
    VELMOR_HANDLE h = camera.cameraHandle.load();
    return h && apiCameraGetRecordingPath(h, path, sizeof path) ? std::string(path) : std::string();
  };
  ASSERT_TRUE(WaitUntilWithEvents([&] { return videolib_test::WholeFragments(recordingPath()) >= 2; }));
  camera.recordSeconds = 601;
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.recording == 1 && camera.recordSeconds < 601 && files() >= 2; }))
      << "a new file starts after the segment ends; files: " << files();
  EXPECT_TRUE(shell->Opened().empty());
}

TEST_F(LiveViewSimTest, AFullDiskStopsAllDayRecordingWithItsMessageAndNoNewFileFollows) {
  videolib_test::SmallTmpfs disk(16u << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  state.saveVideoPath.Set(disk.Path() + "/");
  state.autoRecordVideo = 1;
  MakeGrid(1);
  ASSERT_TRUE(manager->Post(WM_GRID_START_POLL, 0, 0));  // its ticks drive all-day recording
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.recording == 1; }));
  ASSERT_TRUE(WaitUntilWithEvents([&] {  // some whole fragments first
    char path[1024] = {};
    VELMOR_HANDLE h = camera.cameraHandle.load();
    return h && apiCameraGetRecordingPath(h, path, sizeof path) && videolib_test::WholeFragments(path) >= 2;
  }));
  disk.FillUp();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.recording == 0; })) << "the pane shows the recording stopped";
  ASSERT_TRUE(WaitUntilWithEvents([&] {
    const auto texts = HudTexts();
    return std::find(texts.begin(), texts.end(), 60001) != texts.end();
  }));
  // Pictures keep coming, and every tick would start a due all-day recording:
  // the full disk gets no new file.
  const auto files = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
      count += entry.path().extension() == ".mp4";
    return count;
  };
  WaitUntilWithEvents([] { return false; }, 3s);
  EXPECT_EQ(camera.recording, 0);
  EXPECT_EQ(files(), 1);
  EXPECT_TRUE(shell->Opened().empty());
}

TEST_F(LiveViewSimTest, QualityButtonPressedTwiceWhileRecordingDoesNothingTheSecondTime) {
  MakeGrid(1);
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.isHD >= 0; }));
  ASSERT_EQ(pane->StartRecording(), 1);

  pane->PressQualityButton();
  const int choice = pane->QualityChoice();
  EXPECT_NE(choice, -1);
  EXPECT_TRUE(pane->QualityHoldRunning());
  pane->PressQualityButton();
  EXPECT_EQ(pane->QualityChoice(), choice);

  // Without a recording the hold does not block a second switch.
  ASSERT_EQ(pane->StopRecordingNow(), 0);
  pane->PressQualityButton();
  EXPECT_EQ(pane->QualityChoice(), camera.isHD > 0 ? 0 : 1);
  EXPECT_EQ(shell->Opened().size(), 1u) << "a manual stop shows the video folder";
}

TEST_F(LiveViewSimTest, CaptureAllWithoutCamerasReportsAndWithOneTakesAPicture) {
  MakeGrid(4);
  ASSERT_TRUE(manager->Post(WM_GRID_CAPTURE_ALL, 0, 0));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !HudTexts().empty(); }));
  EXPECT_EQ(HudTexts(), std::vector<int>{276});

  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  OpenAndShow(camera);
  ASSERT_TRUE(manager->Post(WM_GRID_CAPTURE_ALL, 0, 0));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !shell->Opened().empty(); }));
  EXPECT_EQ(shell->Opened().front(), state.savePicPath.Get());
  EXPECT_EQ(HudTexts().size(), 1u);
}

TEST_F(LiveViewSimTest, GridShowsOpensMovesAndClosesRealCameras) {
  MakeGrid(4);
  CMyCamera& porch = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CMyCamera& shed = AddCamera("Shed", "RVKT-LV-002", "pw5678");
  OpenAndShow(porch);
  OpenAndShow(shed);
  EXPECT_EQ(porch.videoWndIndex, 0);
  EXPECT_EQ(shed.videoWndIndex, 1);
  EXPECT_EQ(manager->SelectedIndex(), 1);

  // Down from pane 1: the camera moves with its connection.
  VELMOR_HANDLE handle = shed.cameraHandle;
  ASSERT_TRUE(manager->Post(WM_GRID_MOVE, 2, 0));
  // The worker moves in steps; the panes change hands last.
  ASSERT_TRUE(WaitUntilWithEvents([&] {
    return shed.videoWndIndex == 3 && manager->Pane(3)->Camera() == &shed && manager->Pane(1)->Camera() == nullptr;
  }));
  EXPECT_EQ(shed.cameraHandle.load(), handle);
  EXPECT_TRUE(WaitUntilWithEvents([&] { return manager->Pane(3)->HasPicture(); }));

  // The pane's close button closes the camera and stores it as closed.
  manager->Pane(3)->PressCloseButton();
  EXPECT_TRUE(WaitUntilWithEvents([&] {
    return shed.videoWndIndex == -1 && !shed.cameraHandle.load() && manager->Pane(3)->Camera() == nullptr;
  }));

  // Destroying the grid stores where the open camera was and the layout.
  db->SaveDeviceInfo(porch.uid, "Porch", "pw1234", "", "lv@ravik.test", 91, 0, 0);
  manager.reset();
  EXPECT_EQ(db->GetVideoWndIndex(porch.uid), 0);
  EXPECT_EQ(db->GetVideoWndMode(), 4);
}

TEST_F(LiveViewSimTest, RepeatedOpenAndCloseLeavesNothingBehind) {
  MakeGrid(4);
  // Only a pane that shows a camera has a drawing thread.
  const auto drawingPanes = [&] {
    int count = 0;
    for (int i = 0; i < kPaneCount; ++i) count += manager->Pane(i)->DrawsPictures();
    return count;
  };
  EXPECT_EQ(drawingPanes(), 0);
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    CVideoWnd* pane = OpenAndShow(camera);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->DrawsPictures());
    EXPECT_EQ(drawingPanes(), 1);
    ASSERT_TRUE(manager->Post(WM_GRID_OPEN_CLOSE, ActionClose, CCameraList::IdentityOf(&camera)));
    // The worker detaches in steps; the pane is let go last, and the
    // camera's session closes with its last view, on its own thread.
    EXPECT_TRUE(WaitUntilWithEvents([&] {
      return camera.videoWndIndex == -1 && !camera.cameraHandle.load() && pane->Camera() == nullptr &&
             !pane->HasPicture() && sessions->Find(camera) == nullptr;
    }));
    EXPECT_EQ(sessions->Find(camera), nullptr) << "the camera's session closed with its last view";
    EXPECT_EQ(drawingPanes(), 0);
  }
}

TEST_F(LiveViewSimTest, UnknownStoredLayoutLeavesEveryPaneWithoutSize) {
  MakeGrid(5);
  for (int i = 0; i < kPaneCount; ++i) {
    EXPECT_TRUE(manager->Pane(i)->StoredRect().IsEmpty()) << i;
    EXPECT_EQ(manager->Pane(i)->width(), 0) << i;
  }
  EXPECT_EQ(manager->HitTest(QPoint(10, 10)), -1);
}

TEST_F(LiveViewSimTest, SixPaneGridPlacesPanesHitTestsAndZooms) {
  view->resize(302, 302);
  MakeGrid(6);
  EXPECT_EQ(manager->Pane(0)->geometry(), QRect(0, 0, 202, 202));
  EXPECT_EQ(manager->Pane(2)->geometry(), QRect(203, 102, 99, 100));
  EXPECT_EQ(manager->Pane(5)->geometry(), QRect(203, 203, 99, 99));
  EXPECT_TRUE(manager->Pane(6)->StoredRect().IsEmpty());
  EXPECT_EQ(manager->SideButtonPane(), 0);
  // The gaps are what the panes leave of the grid.
  EXPECT_TRUE(manager->GapRegion().contains(QPoint(202, 50)));
  EXPECT_TRUE(manager->GapRegion().contains(QPoint(250, 101)));
  EXPECT_FALSE(manager->GapRegion().contains(QPoint(100, 100)));

  struct Hit {
    QPoint at;
    int pane;
  };
  for (const Hit& h : {Hit{{0, 0}, 0}, Hit{{201, 201}, 0}, Hit{{202, 10}, -1}, Hit{{203, 10}, 1},
                       Hit{{250, 150}, 2}, Hit{{150, 250}, 4}, Hit{{301, 301}, 5}})
    EXPECT_EQ(manager->HitTest(h.at), h.pane) << h.at.x() << "," << h.at.y();

  manager->Zoom(4);
  EXPECT_EQ(manager->HitTest(QPoint(0, 0)), 4);
  EXPECT_TRUE(manager->Pane(4)->IsZoomed());
  EXPECT_EQ(manager->Pane(0)->width(), 0);
  EXPECT_EQ(manager->Pane(4)->PictureRect(), manager->Pane(4)->rect());  // no title bar, no inset
  manager->UnZoom(4);
  EXPECT_EQ(manager->HitTest(QPoint(0, 0)), 0);
  EXPECT_FALSE(manager->Pane(4)->IsZoomed());
  EXPECT_EQ(manager->Pane(4)->geometry(), QRect(102, 203, 100, 99));
  EXPECT_EQ(manager->Pane(0)->geometry(), QRect(0, 0, 202, 202));
}

TEST_F(LiveViewSimTest, TitleBarsStayWhileAutoHideIsOff) {
  MakeGrid(4);
  manager->Post(WM_GRID_MOUSE_MOVE, 0, manager->Pane(0)->AsParam());
  WaitUntilWithEvents([] { return false; }, 1s);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(manager->Pane(i)->ToolbarShown()) << i;
}

TEST_F(LiveViewSimTest, AutoHideHidesTitleBarsAfterTheQuietTimeAndMouseBringsThemBack) {
  state.autoHideTool = 1;
  state.autoHideToolTime = 0;  // minutes: the hide timer fires at once
  MakeGrid(4);
  const int pictureTop = manager->Pane(2)->PictureRect().top();
  manager->Post(WM_GRID_MOUSE_MOVE, 0, manager->Pane(0)->AsParam());
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !manager->Pane(0)->ToolbarShown(); }, 10s));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return manager->Pane(2)->PictureRect().top() == pictureTop - CVideoWnd::kTitleHeight; }, 10s));
  EXPECT_TRUE(manager->Pane(8)->ToolbarShown()) << "panes outside the layout keep theirs";

  manager->Post(WM_GRID_MOUSE_MOVE, 1, manager->Pane(1)->AsParam());
  ASSERT_TRUE(WaitUntilWithEvents([&] { return manager->Pane(3)->ToolbarShown(); }, 10s));
  EXPECT_TRUE(WaitUntilWithEvents([&] { return manager->Pane(2)->PictureRect().top() == pictureTop; }, 10s));
}

// Full screen is a zoomed pane: the pointer moving over it must not bring
// the hidden title bars back; once un-zoomed the same move does.
TEST_F(LiveViewSimTest, MouseOverAZoomedPaneLeavesTheTitleBarsHidden) {
  state.autoHideTool = 1;
  state.autoHideToolTime = 0;
  MakeGrid(4);
  manager->Post(WM_GRID_MOUSE_MOVE, 0, manager->Pane(0)->AsParam());
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !manager->Pane(0)->ToolbarShown(); }, 10s));
  const auto moveOver = [&](CVideoWnd* pane) {
    const QPointF at = pane->rect().center();
    QMouseEvent move(QEvent::MouseMove, at, pane->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
  };

  manager->Zoom(1);
  moveOver(manager->Pane(1));
  WaitUntilWithEvents([] { return false; }, 1s);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(manager->Pane(i)->ToolbarShown()) << i;

  manager->UnZoom(1);
  manager->SetGridRect(view->rect());
  moveOver(manager->Pane(1));
  EXPECT_TRUE(WaitUntilWithEvents([&] { return manager->Pane(0)->ToolbarShown(); }, 10s));
}

// Switching the account away signs out: the grid's account forgets its
// password before the login dialog runs, so no later request can use it.
TEST_F(LiveViewSimTest, AccountSwitchForgetsTheAccountPassword) {
  account.SetPassword("lv-pass1");
  MakeGrid(4);
  state.loginState = LoginUndecided;  // the dialog (none here) left nobody signed in
  ASSERT_TRUE(manager->Post(WM_GRID_SWITCH_ACCOUNT, 0, 0));
  EXPECT_TRUE(WaitUntilWithEvents([&] { return account.Password().empty(); }, 10s));
}

// A number member of the simulator's camera state; -1 when it cannot tell.
int CameraState(const videolib_test::SimProcess& sim, const char* uid, const char* member) {
  std::string body;
  if (sim.Control("GET", std::string("/control/camera/") + uid, &body) != 200) return -1;
  const size_t at = body.find(std::string("\"") + member + "\"");
  const size_t colon = at == std::string::npos ? at : body.find(':', at);
  return colon == std::string::npos ? -1 : std::atoi(body.c_str() + colon + 1);
}

// Colour changes along a row of the bars: how many bars a picture shows across.
int BarEdges(const QImage& image, int y) {
  int edges = 0;
  QColor last = image.pixelColor(0, y);
  for (int x = 1; x < image.width(); ++x) {
    const QColor c = image.pixelColor(x, y);
    if (std::abs(c.red() - last.red()) + std::abs(c.green() - last.green()) + std::abs(c.blue() - last.blue()) > 90)
      ++edges;
    last = c;
  }
  return edges;
}

TEST_F(LiveViewSimTest, StatisticsFromThePaneMenuShowOnEveryPaneAndAgreeWithTheCamera) {
  MakeGrid(4);
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  QMenu* menu = RightClick(pane);
  ASSERT_NE(menu, nullptr);
  auto* toggle = menu->findChild<QAction*>("StatisticsAction");
  ASSERT_TRUE(toggle && toggle->isCheckable() && !toggle->isChecked());
  toggle->trigger();
  menu->close();
  for (int i = 0; i < kPaneCount; ++i) EXPECT_TRUE(manager->Pane(i)->StatisticsShown()) << i;

  // Single seconds see one key frame or two; four of them average it out.
  double kbps = 0, fps = 0;
  for (int second = 0; second < 4; ++second) {
    const PaneFigures before = pane->StatisticsFigures();
    ASSERT_TRUE(WaitUntilWithEvents([&] {
      const PaneFigures& f = pane->StatisticsFigures();
      return f.kbps > 0 && (f.kbps != before.kbps || f.receivedFps != before.receivedFps);
    }, 5s));
    kbps += pane->StatisticsFigures().kbps / 4.0;
    fps += pane->StatisticsFigures().receivedFps / 4.0;
  }
  const PaneFigures& f = pane->StatisticsFigures();
  EXPECT_EQ(f.width, CameraState(*sim, "RVKT-LV-001", "width"));
  EXPECT_EQ(f.height, CameraState(*sim, "RVKT-LV-001", "height"));
  const int simKbps = CameraState(*sim, "RVKT-LV-001", "videoKbps");
  ASSERT_GT(simKbps, 0);
  EXPECT_NEAR(kbps, simKbps, simKbps * 0.2);
  EXPECT_NEAR(fps, 15, 3);
  EXPECT_GT(f.shownFps, 5);
  EXPECT_GT(f.decodeMs, 0);
  EXPECT_GE(f.latencyMs, 0);
  EXPECT_EQ(f.reconnects, 0);

  manager->ToggleStatistics();  // what the grid's key calls
  for (int i = 0; i < kPaneCount; ++i) EXPECT_FALSE(manager->Pane(i)->StatisticsShown()) << i;
}

// Mean brightness of a row of the picture, away from the notice in the middle.
double RowBrightness(CVideoWnd* pane) {
  const QImage shot = pane->grab().toImage();
  const QRect picture = pane->PictureRect();
  const int y = picture.top() + picture.height() * 2 / 5;
  double sum = 0;
  for (int x = picture.left(); x <= picture.right(); ++x) sum += qGray(shot.pixel(x, y));
  return sum / picture.width();
}

// The camera's links go quiet with their sockets open: the client still
// believes it is connected, and only the pictures stopping tell.
TEST_F(LiveViewSimTest, ACameraThatGoesQuietShowsReconnectingOverItsDimmedPictureUntilItIsBack) {
  MakeGrid(1);
  ASSERT_TRUE(manager->Post(WM_GRID_START_POLL, 0, 0));
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  manager->ToggleStatistics();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return RowBrightness(pane) > 40; }));
  const double lit = RowBrightness(pane);
  EXPECT_TRUE(pane->ReconnectNotice().isEmpty());

  ASSERT_EQ(sim->Control("POST", "/control/camera/RVKT-LV-001/drop?mode=silent"), 200);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !pane->ReconnectNotice().isEmpty(); }, 3s))
      << "the notice within 3 s of the pictures stopping";
  EXPECT_EQ(camera.connected, 1) << "the link has not noticed yet; the pane has";
  EXPECT_TRUE(pane->ReconnectNotice().startsWith(QString::fromStdString(LoadText(TextId::kReconnecting))));
  // The last picture stays, dimmed, and the notice counts the seconds.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return pane->ReconnectNotice().endsWith(QStringLiteral("00:00:03")); }, 3s))
      << pane->ReconnectNotice().toStdString();
  const double dimmed = RowBrightness(pane);
  EXPECT_LT(dimmed, lit * 0.7);
  EXPECT_GT(dimmed, lit * 0.2);

  // The library gives the dead link up and the client connects again; the
  // first new picture ends the notice.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return pane->ReconnectNotice().isEmpty(); }, 30s));
  EXPECT_TRUE(WaitUntilWithEvents([&] { return RowBrightness(pane) > lit * 0.8; }));
  EXPECT_TRUE(WaitUntilWithEvents([&] { return pane->StatisticsFigures().reconnects == 1; }));
}

TEST_F(LiveViewSimTest, TheWheelZoomsAPaneADoubleClickResetsItAndSnapshotsKeepTheWholePicture) {
  MakeGrid(1);
  int fullScreenAsked = 0;
  QObject::connect(manager.get(), &CVideoWndManager::paneDoubleClicked, [&](int) { ++fullScreenAsked; });
  CMyCamera& camera = AddCamera("Porch", "RVKT-LV-001", "pw1234");
  CVideoWnd* pane = OpenAndShow(camera);
  ASSERT_NE(pane, nullptr);
  const QRect picture = pane->PictureRect();
  const int row = picture.height() * 2 / 5;  // through the bars, in the picture's own rows
  ASSERT_TRUE(WaitUntilWithEvents([&] { return BarEdges(pane->FrontPicture(), row) >= 6; }));
  const int wholeEdges = BarEdges(pane->FrontPicture(), row);

  // Three notches in at the top left corner: about half the bars fill the pane.
  const QPointF corner = picture.topLeft() + QPointF(2, 2);
  QWheelEvent wheel(corner, pane->mapToGlobal(corner), QPoint(), QPoint(0, 3 * 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(pane, &wheel);
  EXPECT_NEAR(pane->ZoomFactor(), 1.953, 0.01);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return BarEdges(pane->FrontPicture(), row) <= wholeEdges * 2 / 3; }))
      << BarEdges(pane->FrontPicture(), row) << " edges, " << wholeEdges << " unzoomed";

  pane->Button(kButtonCapture)->click();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return shell->Opened().size() == 1; }));
  QImage snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(home / "pictures")) snapshot.load(QString::fromStdString(entry.path().string()));
  EXPECT_EQ(snapshot.size(), QSize(CameraState(*sim, "RVKT-LV-001", "width"), CameraState(*sim, "RVKT-LV-001", "height")));

  const QPointF middle = picture.center();
  QMouseEvent twice(QEvent::MouseButtonDblClick, middle, pane->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(pane, &twice);
  EXPECT_EQ(pane->ZoomFactor(), 1.0);
  EXPECT_EQ(fullScreenAsked, 0) << "the double click only left the zoom";
  EXPECT_TRUE(WaitUntilWithEvents([&] { return BarEdges(pane->FrontPicture(), row) >= wholeEdges - 1; }));
  QCoreApplication::sendEvent(pane, &twice);
  EXPECT_EQ(fullScreenAsked, 1) << "without zoom a double click asks for full screen as before";
}

}  // namespace
