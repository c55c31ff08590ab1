// The device manager panel: its geometry, every command of its pages, the
// tree refill at start-up and sign-out.
#include <QLabel>
#include <QTest>

#include "HomeFixture.h"
#include "camera/CMyCamera.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinTab.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgHomeTool.h"
#include "home/CTreeCtrlCamera.h"
#include "home/HomeGeometry.h"
#include "home/HomeIds.h"
#include "home/HomeWidgets.h"
#include "liveview/WorkerMessages.h"
#include "platform/ShellActions.h"
#include "strings/TextIds.h"

using namespace home;

namespace {

class RecordingShell : public ShellActions {
 public:
  // Records each folder it is asked to open instead of opening it, and reports success.
  bool OpenFolder(const std::string& folder) override {
    opened.push_back(folder);
    return true;
  }
  std::vector<std::string> opened;
};

// shell_ is a member so that it outlives the panel, which receives only the raw pointer through
// services.shell. TearDown resets the panel before the base fixture for the same reason.
class DevicePanelTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    shell_ = std::make_shared<RecordingShell>();
  }
  void TearDown() override {
    panel_.reset();
    HomeTest::TearDown();
  }
  // Copies TestServices, swaps in the recording shell, then sizes and shows the panel so that
  // layout and isVisible reflect the given size.
  CDlgHomeDeviceManage& MakePanel(int width = 240, int height = 700) {
    Services services = TestServices();
    services.shell = shell_.get();
    panel_ = std::make_unique<CDlgHomeDeviceManage>(nullptr, services, Recorder());
    panel_->resize(width, height);
    panel_->show();
    return *panel_;
  }
  // Does a linear search of the panel's CLinkText children by Id and returns nullptr if none
  // matches.
  CLinkText* Link(int id) {
    for (CLinkText* link : panel_->findChildren<CLinkText*>())
      if (link->Id() == id) return link;
    return nullptr;
  }

  std::shared_ptr<RecordingShell> shell_;
  std::unique_ptr<CDlgHomeDeviceManage> panel_;
};

TEST_F(DevicePanelTest, PartsSitWhereThePanelSizeSays) {
  CDlgHomeDeviceManage& panel = MakePanel(240, 700);
  // At height 700 the tree spans y 0 to 398, the page starts at 401 with height 250, and the
  // 50-pixel tab bar fills y 650 to 699.
  EXPECT_EQ(panel.Tree()->geometry(), QRect(0, 0, 240, 399));
  EXPECT_EQ(panel.Page(kFunctionPageId)->geometry(), QRect(0, 401, 240, 250));
  EXPECT_EQ(panel.TabBar()->geometry(), QRect(0, 650, 240, 50));
  // The functions show first; the other pages wait behind their tabs.
  EXPECT_EQ(panel.TabBar()->SelectedIndex(), 0);
  EXPECT_TRUE(panel.Page(kFunctionPageId)->isVisible());
  EXPECT_FALSE(panel.Page(kDevicePageId)->isVisible());
  EXPECT_FALSE(panel.Page(kUserPageId)->isVisible());

  // A = (240 - 200 - 45) / 2 = -2: the grid is centred even when it overhangs.
  EXPECT_EQ(panel.Button(kOpenAllButton)->geometry(), QRect(-2, 10, 50, 50));
  // The grid columns step by 65, so the fourth column sits at -2 + 3 * 65 = 193 and overhangs the
  // right edge to 243.
  EXPECT_EQ(panel.Button(kRecordStopButton)->geometry(), QRect(193, 10, 50, 50));
  // Rows step by 65 too: the fourth row is at 10 + 3 * 65 = 205.
  EXPECT_EQ(panel.Button(kPane16Button)->geometry(), QRect(-2, 205, 50, 50));
  EXPECT_EQ(panel.Button(kAddCameraButton)->geometry(), QRect(63, 205, 50, 50));
  // At width 300, A = (300 - 200 - 45) / 2 = 27 with integer division. The fourth column is then
  // 27 + 195 = 222, and the second row is at y 75.
  EXPECT_EQ(FunctionButtonRect(kSettingsButton, 300), QRect(222, 75, 50, 50));

  // The move pad's arrows touch the refresh button in the page's centre.
  const QRect refresh = panel.Button(kRefreshButton)->geometry();
  EXPECT_LE(std::abs(refresh.center().x() - 120), 1);
  EXPECT_LE(std::abs(refresh.center().y() - 125), 1);
  EXPECT_EQ(panel.Button(kMoveUpButton)->geometry().bottom() + 1, refresh.top());
  EXPECT_EQ(panel.Button(kMoveDownButton)->geometry().top(), refresh.bottom() + 1);
  EXPECT_EQ(panel.Button(kMoveLeftButton)->geometry().right() + 1, refresh.left());
  EXPECT_EQ(panel.Button(kMoveRightButton)->geometry().left(), refresh.right() + 1);
}

// Pane buttons pass their pane count, record start and stop pass 1 and 0, and the arrows pass up
// 0, left 1, down 2 and right 3.
TEST_F(DevicePanelTest, EachCommandPostsItsWorkerMessage) {
  CDlgHomeDeviceManage& panel = MakePanel();
  struct Case {
    int id;
    Posted expected;
  } cases[] = {
      {kPane1Button, {WM_GRID_LAYOUT, 1, 0}},        {kPane4Button, {WM_GRID_LAYOUT, 4, 0}},
      {kPane6Button, {WM_GRID_LAYOUT, 6, 0}},        {kPane9Button, {WM_GRID_LAYOUT, 9, 0}},
      {kPane16Button, {WM_GRID_LAYOUT, 16, 0}},      {kRecordStartButton, {WM_GRID_RECORD_ALL, 1, 0}},
      {kRecordStopButton, {WM_GRID_RECORD_ALL, 0, 0}}, {kCaptureButton, {WM_GRID_CAPTURE_ALL, 0, 0}},
      {kMoveUpButton, {WM_GRID_MOVE, 0, 0}},         {kMoveLeftButton, {WM_GRID_MOVE, 1, 0}},
      {kMoveRightButton, {WM_GRID_MOVE, 3, 0}},      {kMoveDownButton, {WM_GRID_MOVE, 2, 0}},
  };
  for (const Case& c : cases) {
    panel.Button(c.id)->click();
    EXPECT_EQ(TakePosted(), std::vector<Posted>{c.expected}) << "button " << c.id;
  }
  // Tab 2 shows the page holding the update link. No HUD text may appear when the check is posted.
  panel.TabBar()->SetSelectedIndex(2);
  QTest::mouseClick(Link(kCheckUpdateLink), Qt::LeftButton);
  EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_UPDATE_CHECK, 0, 0}}));
  EXPECT_TRUE(HudTexts().empty());
}

// A press calls cameraMovePressed with the direction, here left = 1. If the hook returns true, the
// release calls cameraMoveReleased and nothing is posted. If it returns false, the release counts
// as a click and posts WM_GRID_MOVE 1.
TEST_F(DevicePanelTest, TheMovePadHeldMovesACameraThatMovesElseItsClickMovesThePicture) {
  CDlgHomeDeviceManage& panel = MakePanel();
  struct Case {
    const char* what;
    bool cameraMoves;  // what the frame answers for the selected pane's camera
    std::vector<Posted> posted;
  } cases[] = {
      {"an ONVIF camera with PTZ", true, {}},
      {"any other camera", false, {{WM_GRID_MOVE, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> pressed;
    int released = 0;
    HomePanelHooks hooks;
    hooks.cameraMovePressed = [&](int direction) {
      pressed.push_back(direction);
      return c.cameraMoves;
    };
    hooks.cameraMoveReleased = [&] { ++released; };
    panel.SetHooks(std::move(hooks));
    QWidget* left = panel.Button(kMoveLeftButton);
    QTest::mousePress(left, Qt::LeftButton);
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_EQ(released, 0);
    QTest::mouseRelease(left, Qt::LeftButton);
    EXPECT_EQ(released, c.cameraMoves ? 1 : 0);
    EXPECT_EQ(TakePosted(), c.posted);
    // The next plain click after a hold is a click again.
    QCoreApplication::processEvents();
    // With empty hooks, a click posts the same WM_GRID_MOVE as in the command table.
    panel.SetHooks({});
    panel.Button(kMoveLeftButton)->click();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_MOVE, 1, 0}}));
  }
}

// With autoRecordVideo set, both record buttons post nothing and each shows kFullDayRecording
// once.
TEST_F(DevicePanelTest, RecordAllWithAllDayRecordingOnlySaysSo) {
  CDlgHomeDeviceManage& panel = MakePanel();
  state_.autoRecordVideo = 1;
  panel.Button(kRecordStartButton)->click();
  panel.Button(kRecordStopButton)->click();
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_EQ(HudTexts(), (std::vector<int>{TextId::kFullDayRecording, TextId::kFullDayRecording}));
}

TEST_F(DevicePanelTest, FolderAndSettingsButtonsReachTheDesktopAndTheDialog) {
  // The paths reach the shell exactly as stored, spaces and trailing slash included.
  state_.savePicPath.Set("/tmp/ravik pictures/");
  state_.saveVideoPath.Set("/tmp/ravik videos/");
  CDlgHomeDeviceManage& panel = MakePanel();
  int settingsRuns = 0;
  HomePanelHooks hooks;
  hooks.runAppSettings = [&] { ++settingsRuns; };
  panel.SetHooks(std::move(hooks));
  panel.Button(kPictureFolderButton)->click();
  panel.Button(kVideoFolderButton)->click();
  panel.Button(kSettingsButton)->click();
  EXPECT_EQ(shell_->opened, (std::vector<std::string>{"/tmp/ravik pictures/", "/tmp/ravik videos/"}));
  EXPECT_EQ(settingsRuns, 1);
  EXPECT_TRUE(TakePosted().empty());
}

// The hidden camera is left out, so three of the four rows remain, in list order. Gate's stored
// index 0 still reopens it in pane 0, while Shed has no stored index and stays closed.
TEST_F(DevicePanelTest, RefillListsVisibleCamerasAndReopensStoredPanes) {
  CMyCamera& porch = AddCamera("Porch", "RVKT-H-001", 1);
  AddCamera("Shed", "RVKT-H-002", 0);
  CMyCamera& hidden = AddCamera("Hidden", "RVKT-H-003");
  hidden.hiddenFlag = 1;
  CMyCamera& gate = AddCamera("Gate", "RVKT-H-004");
  db_->SetVideoWndIndex("RVKT-H-001", 5);
  db_->SetVideoWndIndex("RVKT-H-004", 0);

  CDlgHomeDeviceManage& panel = MakePanel();
  TakePosted();
  panel.RefillTree(true);
  CTreeCtrlCamera* tree = panel.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  struct Row {
    const char* name;
    bool open, share;
  } rows[] = {{"Porch", true, true}, {"Shed", false, false}, {"Gate", true, true}};
  for (int i = 0; i < 3; ++i) {
    const CameraItemRecord* record = tree->Record(tree->topLevelItem(i));
    EXPECT_EQ(record->name, rows[i].name);
    EXPECT_EQ(record->open, rows[i].open) << rows[i].name;
    EXPECT_EQ(record->shareMark, rows[i].share) << rows[i].name;
  }
  EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_OPEN_IN_PANE, 5, Param(porch)},
                                               {WM_GRID_OPEN_IN_PANE, 0, Param(gate)}}));
  // Without reopening (account switch) nothing goes to the worker.
  panel.RefillTree(false);
  EXPECT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(DevicePanelTest, SignOutClosesEverythingAndSwitchesAccount) {
  CMyCamera& porch = AddCamera("Porch", "RVKT-H-001");
  CDlgHomeDeviceManage& panel = MakePanel();
  panel.RefillTree(false);
  panel.TabBar()->SetSelectedIndex(2);
  TakePosted();
  // The new user is stored before the click, so the account label read at the end shows it.
  state_.loginUserName.Set("next@ravik.test");

  QTest::mouseClick(Link(kSignOutLink), Qt::LeftButton);
  // Sign-out closes each camera, sets the layout back to 4 panes, then asks for the account
  // switch, in that order. It also empties the tree and returns to the function tab.
  EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_OPEN_CLOSE, ActionCloseAll, Param(porch)},
                                               {WM_GRID_LAYOUT, 4, 0},
                                               {WM_GRID_SWITCH_ACCOUNT, 0, 0}}));
  EXPECT_EQ(panel.Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(panel.TabBar()->SelectedIndex(), 0);
  EXPECT_TRUE(panel.Page(kFunctionPageId)->isVisible());
  EXPECT_FALSE(panel.Page(kUserPageId)->isVisible());
  EXPECT_TRUE(panel.AccountLabel()->text().endsWith(QStringLiteral("\uFF1Anext@ravik.test")));
}

TEST_F(DevicePanelTest, HomeToolStretchesThePanelAndForwardsTreeChanges) {
  AddCamera("Porch", "RVKT-H-001");
  CDlgHomeTool tool(nullptr, TestServices(), Recorder());
  tool.resize(240, 700);
  tool.show();
  // The panel fills the tool's whole 240x700 area.
  EXPECT_EQ(tool.Panel()->geometry(), QRect(0, 0, 240, 700));
  EXPECT_EQ(tool.Tab()->SelectedIndex(), 0);
  EXPECT_TRUE(tool.Panel()->isVisible());

  tool.Panel()->RefillTree(false);
  CTreeCtrlCamera* tree = tool.Panel()->Tree();
  // Opens the item first, so that the later close by uid is observable.
  tree->SetAll(1);
  tool.RenameCamera("Porch", "Front");
  EXPECT_EQ(tree->Record(tree->topLevelItem(0))->name, "Front");
  // The worker reports closed cameras by uid; the renamed item still maps
  // to it through its old deviceInfo name until the store is renamed too.
  db_->SetDeviceName("RVKT-H-001", "Front");
  tool.MarkCameraClosedByUid("RVKT-H-001");
  EXPECT_FALSE(tree->Record(tree->topLevelItem(0))->open);
}

}  // namespace
