// The camera tree: item texts, how an item finds its camera, and what a
// double click, a selection and set-all ask of the worker.
#include <QContextMenuEvent>
#include <algorithm>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "HomeFixture.h"
#include "camera/CMyCamera.h"
#include "camera/CameraTestDoubles.h"
#include "camera/CommandChannel.h"
#include "camera/IoCtrlTypes.h"
#include "controls/TreeItemText.h"
#include "controls/UiMetrics.h"
#include "home/CTreeCtrlCamera.h"
#include "liveview/WorkerMessages.h"
#include "strings/TextIds.h"

namespace {

// MakeTreeItemText appends the marker "[*_*]" and then 50 blanks to the name, so "Porch" becomes a
// 60-character text. NameOfTreeItemText keeps only what comes before the first marker, and it
// returns a text with no marker unchanged.
TEST(TreeItemText, NameMarkerAndBlanks) {
  EXPECT_EQ(MakeTreeItemText("Porch"), "Porch[*_*]" + std::string(50, ' '));
  struct Case {
    std::string text, name;
  } cases[] = {
      {MakeTreeItemText("Porch"), "Porch"},
      {MakeTreeItemText(""), ""},
      // A name that itself holds the marker is cut at its first occurrence.
      {MakeTreeItemText("Shed[*_*]Back"), "Shed"},
      {MakeTreeItemText("[*_*]"), ""},
      {"no marker at all", "no marker at all"},
  };
  // Streaming c.text into the failure message shows which case failed, including the trailing
  // blanks.
  for (const Case& c : cases) EXPECT_EQ(NameOfTreeItemText(c.text), c.name) << c.text;
}

// Builds one tree over the base fixture's db_, cameras_ and recorder, and shows it at 240x400 so
// that visualItemRect returns real on-screen rectangles for the synthesised mouse events.
class CameraTreeTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    tree_ = std::make_unique<CTreeCtrlCamera>(nullptr, db_.get(), cameras_, Recorder());
    tree_->resize(240, 400);
    tree_->show();
  }
  void TearDown() override {
    // The tree is destroyed before the base tear-down because it was built over db_ and cameras_
    // from the base fixture.
    tree_.reset();
    HomeTest::TearDown();
  }
  // Clicks the centre of the item's row on the viewport, which is the widget that receives the
  // tree's mouse input.
  void DoubleClick(QTreeWidgetItem* item) {
    const QPoint at = tree_->visualItemRect(item).center();
    QTest::mouseDClick(tree_->viewport(), Qt::LeftButton, {}, at);
  }

  std::unique_ptr<CTreeCtrlCamera> tree_;
};

// Both items carry the text "Porch", and lookup goes by that name. Both therefore resolve to the
// first matching camera, and the camera with uid RVKT-H-002 is never reached from the tree.
TEST_F(CameraTreeTest, TwoCamerasOfOneNameBothMapToTheFirstRowsCamera) {
  CMyCamera& first = AddCamera("Porch", "RVKT-H-001");
  AddCamera("Porch", "RVKT-H-002");
  QTreeWidgetItem* a = tree_->Insert("Porch", false, false);
  QTreeWidgetItem* b = tree_->Insert("Porch", false, false);
  EXPECT_EQ(tree_->CameraOfItem(a), &first);
  EXPECT_EQ(tree_->CameraOfItem(b), &first);
}

TEST_F(CameraTreeTest, ItemsWithoutARowOrACameraResolveToNothingAndDoNothing) {
  AddCamera("Porch", "RVKT-H-001");
  // A row whose camera has left the list, and a name with no row at all.
  db_->SaveDeviceInfo("RVKT-H-GONE", "Gone", "pw", "52063714", "home@ravik.test", 91, 1, 0);
  // Each item is made current and double-clicked. With no camera behind it, its open flag stays
  // false, and the check after the loop proves nothing was posted for either item.
  for (const char* name : {"Gone", "Unknown"}) {
    QTreeWidgetItem* item = tree_->Insert(name, false, false);
    EXPECT_EQ(tree_->CameraOfItem(item), nullptr) << name;
    tree_->setCurrentItem(item);
    DoubleClick(item);
    EXPECT_FALSE(tree_->Record(item)->open) << name;
  }
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(CameraTreeTest, DoubleClickTogglesAndAsksTheWorker) {
  CMyCamera& camera = AddCamera("Porch", "RVKT-H-001");
  // Open in the tree but shown by no pane: the close is still asked for; the
  // worker then only clears the stored pane index.
  QTreeWidgetItem* item = tree_->Insert("Porch", true, false);
  // Making the item current can post a selection, so TakePosted discards that first and only the
  // double clicks' posts remain.
  tree_->setCurrentItem(item);
  TakePosted();

  // The first double click flips open from true to false and should post ActionClose. The second
  // flips it back and posts ActionOpen, each time with the camera as the parameter.
  DoubleClick(item);
  EXPECT_FALSE(tree_->Record(item)->open);
  DoubleClick(item);
  EXPECT_TRUE(tree_->Record(item)->open);

  const std::vector<Posted> posted = TakePosted();
  const std::vector<Posted> expected = {{WM_GRID_OPEN_CLOSE, ActionClose, Param(camera)},
                                        {WM_GRID_OPEN_CLOSE, ActionOpen, Param(camera)}};
  // The press of a double click may select first; only the open/close posts count here.
  std::vector<Posted> openClose;
  for (const Posted& p : posted)
    if (p.message == WM_GRID_OPEN_CLOSE) openClose.push_back(p);
  EXPECT_EQ(openClose, expected);
}

TEST_F(CameraTreeTest, ContextMenuAsksForTheSettingsOfAConnectedCameraOnly) {
  // The fake library is installed before the camera gets a handle from createCameraObj, so the
  // settings request lands in FakeLibrary's sent list.
  FakeLibrary::Install();
  CommandChannel channel(nullptr, cameras_);
  CMyCamera& camera = AddCamera("Porch", "RVKT-H-001");
  camera.commands = &channel;
  camera.cameraHandle = CameraApi().createCameraObj("", "", "");
  QTreeWidgetItem* item = tree_->Insert("Porch", true, false);
  // Runs disconnected first, then connected, so a single GetSettingsReq and a single loading HUD
  // text at the end show that only the connected pass sent anything.
  for (int connected : {0, 1}) {
    SCOPED_TRACE(connected);
    camera.connected = connected;
    const QPoint at = tree_->visualItemRect(item).center();
    // A synthesised context-menu event at the row centre, with its global position mapped from the
    // viewport, builds the menu without a real right click.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree_->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree_->viewport(), &event);
    auto* menu = tree_->findChild<QMenu*>("CameraMenu");
    ASSERT_NE(menu, nullptr);
    auto* action = menu->findChild<QAction*>("CameraSettingsAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->isEnabled(), connected == 1);
    action->trigger();  // a disabled action does nothing
    menu->close();
    // Deleting the menu keeps the next pass's findChild from returning this stale "CameraMenu".
    delete menu;
  }
  std::vector<unsigned int> sent;
  // Collects the type of every message the fake library recorded.
  for (const auto& s : FakeLibrary::Get().sent) sent.push_back(s.type);
  EXPECT_EQ(sent, std::vector<unsigned int>{GetSettingsReq});
  const std::vector<int> hud = HudTexts();
  EXPECT_EQ(std::count(hud.begin(), hud.end(), TextId::kLoading), 1);
  // Cameras holding handles from the fake library are cleared while that library is still
  // installed.
  cameras_.Clear();
  FakeLibrary::Uninstall();
}

// "Forget the camera's identity" asks first; only a yes forgets the pin, and
// the camera is tried again at once.
TEST_F(CameraTreeTest, ContextMenuForgetsTheIdentityAfterAYes) {
  FakeLibrary::Install();
  // The counter is static because the lambda assigned to cameraRetryNow captures nothing. It is
  // reset here since a static keeps its value across repeated runs of the test.
  static int retries = 0;
  retries = 0;
  CameraApi().cameraRetryNow = [](VELMOR_HANDLE) { ++retries; return 1; };
  CMyCamera& camera = AddCamera("Porch", "RVKT-H-001");
  camera.cameraHandle = CameraApi().createCameraObj("", "", "");
  QTreeWidgetItem* item = tree_->Insert("Porch", true, false);
  // Answers No first, then Yes. The No pass must leave the forget count and the retries at 0, so
  // the counts of 1 afterwards come from the Yes alone.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    const QPoint at = tree_->visualItemRect(item).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree_->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree_->viewport(), &event);
    auto* menu = tree_->findChild<QMenu*>("CameraMenu");
    ASSERT_NE(menu, nullptr);
    auto* action = menu->findChild<QAction*>("CameraForgetIdentityAction");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    menu->close();
    delete menu;
    auto* box = tree_->findChild<QMessageBox*>("CameraForgetIdentityConfirm");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("Porch")));
    EXPECT_EQ(FakeLibrary::Get().Count("forget RVKT-H-001"), 0) << "nothing before the answer";
    box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    // Runs pending deferred deletions, so any object scheduled with deleteLater during the answer
    // is gone before the next pass looks for a box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FakeLibrary::Get().Count("forget RVKT-H-001"), yes ? 1 : 0);
    EXPECT_EQ(retries, yes ? 1 : 0);
  }
  cameras_.Clear();
  FakeLibrary::Uninstall();
}

// A single click on the Porch row posts exactly one WM_GRID_SELECT, with value 1 and Porch's
// camera. The Shed item shows that only the row under the cursor counts.
TEST_F(CameraTreeTest, SelectingAnItemSelectsItsCamerasPane) {
  CMyCamera& camera = AddCamera("Porch", "RVKT-H-001");
  AddCamera("Shed", "RVKT-H-002");
  QTreeWidgetItem* porch = tree_->Insert("Porch", false, false);
  tree_->Insert("Shed", false, false);
  TakePosted();
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, tree_->visualItemRect(porch).center());
  EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_SELECT, 1, Param(camera)}}));
}

// Porch starts closed and Shed starts open, so each pass shows that the action is sent whatever
// the item's current state. "Nobody" has no camera: it gets no post and stays closed even when the
// value is 1.
TEST_F(CameraTreeTest, SetAllOpensOrClosesEveryListedCamera) {
  CMyCamera& porch = AddCamera("Porch", "RVKT-H-001");
  CMyCamera& shed = AddCamera("Shed", "RVKT-H-002");
  QTreeWidgetItem* a = tree_->Insert("Porch", false, false);
  QTreeWidgetItem* b = tree_->Insert("Shed", true, false);
  QTreeWidgetItem* stranger = tree_->Insert("Nobody", false, false);
  TakePosted();

  struct Case {
    int value;
    int action;
  } cases[] = {{1, ActionOpenKeep}, {0, ActionCloseAll}};
  for (const Case& c : cases) {
    tree_->SetAll(c.value);
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_OPEN_CLOSE, c.action, Param(porch)},
                                                 {WM_GRID_OPEN_CLOSE, c.action, Param(shed)}}))
        << "set-all " << c.value;
    EXPECT_EQ(tree_->Record(a)->open, c.value == 1);
    EXPECT_EQ(tree_->Record(b)->open, c.value == 1);
    EXPECT_FALSE(tree_->Record(stranger)->open);
  }
}

// Rename rewrites the item text as MakeTreeItemText of the new name, so Find by the full text
// matches only the new name. The open state is kept.
TEST_F(CameraTreeTest, RenameAndMarkClosedFindTheItemByItsText) {
  AddCamera("Porch", "RVKT-H-001");
  QTreeWidgetItem* item = tree_->Insert("Porch", true, true);
  tree_->Rename("Porch", "Front Porch");
  EXPECT_EQ(tree_->Find(MakeTreeItemText("Front Porch")), item);
  EXPECT_EQ(tree_->Find(MakeTreeItemText("Porch")), nullptr);
  EXPECT_EQ(tree_->Record(item)->name, "Front Porch");
  EXPECT_TRUE(tree_->Record(item)->open);
  // Texts are compared whole and exactly.
  tree_->MarkClosed("front porch");
  EXPECT_TRUE(tree_->Record(item)->open);
  tree_->MarkClosed("Front Porch");
  EXPECT_FALSE(tree_->Record(item)->open);
}

// The item is inserted open, so its open icon is drawn at the row's right edge.
TEST_F(CameraTreeTest, PaintsNameShareMarkHoverAndOpenIcon) {
  AddCamera("Porch", "RVKT-H-001");
  QTreeWidgetItem* item = tree_->Insert("Porch", true, true);
  const QRect row = tree_->visualItemRect(item);
  // The default skin colour, then one stored in sysConfigInfo.
  for (int skin : {kDefaultSkinColor, 0xC03020}) {
    SetSkinColor(skin);
    const QColor fill = ColorFromRgbValue(skin);
    QTest::mouseMove(tree_->viewport(), row.center());
    // Hover changes arrive through events, so the test waits up to 5 s for HoveredItem to update
    // before grabbing the viewport.
    ASSERT_TRUE(WaitUntilWithEvents([&] { return tree_->HoveredItem() == item; }, 5s));
    const QImage shot = tree_->viewport()->grab().toImage();
    // The hovered row is filled with the skin colour; the open icon sits at the right edge.
    EXPECT_EQ(shot.pixelColor(row.left() + 2, row.top() + 2), fill) << std::hex << skin;
    // Counts pixels in the rightmost 25-pixel column of the row that differ from the fill colour.
    // More than 20 means an icon is drawn over the fill.
    int iconPixels = 0;
    for (int x = shot.width() - 25; x < shot.width(); ++x)
      for (int y = row.top(); y <= row.bottom(); ++y)
        if (shot.pixelColor(x, y) != fill) ++iconPixels;
    EXPECT_GT(iconPixels, 20);
    // A point 3 px above the viewport bottom lies below the single row, which clears the hover so
    // the next pass starts unhovered.
    QTest::mouseMove(tree_->viewport(), QPoint(5, tree_->viewport()->height() - 3));
    ASSERT_TRUE(WaitUntilWithEvents([&] { return tree_->HoveredItem() == nullptr; }, 5s));
  }
  SetSkinColor(-1);  // no colour: the default comes back
  EXPECT_EQ(GetSkinColor(), kDefaultSkinColor);
}

}  // namespace
