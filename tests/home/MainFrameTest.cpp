// The main frame and the view around the real grid (its worker and panes)
// on the offscreen platform: size limit, the left bar's folding, clicks,
// full screen with zoom, Escape and F11, the restore rule and the start-up check.
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "HomeFixture.h"
#include "app/CMainFrame.h"
#include "app/CRavikView.h"
#include "app/SettingsWindowOpener.h"
#include "app/VideoLibrarySession.h"
#include "camera/CameraList.h"
#include "camera/CameraSession.h"
#include "camera/CommandChannel.h"
#include "camera/IoCtrlTypes.h"
#include "controls/CSkinButton.h"
#include "controls/HudService.h"
#include "controls/CSkinTab.h"
#include "controls/Mirroring.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgHomeTool.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/GridLayout.h"
#include "liveview/WorkerMessages.h"
#include "settings/CDlgDeviceSetting.h"
#include "support/WindowLanguageChecks.h"

namespace {

class MainFrameTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    db_->SetVideoWndMode(4);
    library_ = std::make_unique<VideoLibrarySession>(cameras_);
    frame_ = std::make_unique<CMainFrame>(TestServices(), MainFrameServices{}, Recorder());
    frame_->setGeometry(40, 30, 1100, 800);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ASSERT_TRUE(WaitUntilWithEvents([&] { return View().Grid()->Pane(0)->width() > 0; }, 10s));
  }
  void TearDown() override {
    frame_.reset();
    library_.reset();
    HomeTest::TearDown();
  }
  CRavikView& View() { return *frame_->View(); }
  CVideoWnd* Pane(int index) { return View().Grid()->Pane(index); }
  QPoint PaneCentre(int index) { return Pane(index)->rect().center(); }

  std::unique_ptr<VideoLibrarySession> library_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameTest, FrameKeepsItsMinimumSizeAndTheBarStartsExpanded) {
  frame_->resize(640, 480);
  EXPECT_EQ(frame_->size(), QSize(1024, 768));
  CMainDockPageBar* bar = frame_->PageBar();
  EXPECT_EQ(MainPageBar(), bar);
  EXPECT_TRUE(bar->IsExpanded());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_NEAR(bar->width(), CMainDockPageBar::kDefaultWidth, 4);
  EXPECT_EQ(bar->Page(), frame_->HomeTool());
  ASSERT_NE(bar->titleBarWidget(), nullptr);
  EXPECT_TRUE(bar->titleBarWidget()->isVisible());
  EXPECT_EQ(bar->titleBarWidget()->height(), CSizingControlBar::kGripperHeight);
  EXPECT_EQ(frame_->HomeTool()->mapTo(bar, QPoint(0, 0)).y(), CSizingControlBar::kGripperHeight);
  // The view takes everything right of the bar.
  EXPECT_GT(View().mapTo(frame_.get(), QPoint(0, 0)).x(), bar->width() - 1);
  EXPECT_EQ(View().Grid()->LayoutCount(), 4);
}

TEST_F(MainFrameTest, TheSideButtonAreaFoldsAndUnfoldsTheBar) {
  CMainDockPageBar* bar = frame_->PageBar();
  CAutoHideBar* strip = frame_->AutoHideStrip(Qt::LeftDockWidgetArea);
  ASSERT_NE(strip, nullptr);
  const QPoint inArea = View().ClickArea().center();
  // Once through the pane that lies under the buttons, once on the view itself.
  struct Case {
    QWidget* target;
    bool expandedAfter;
  } cases[] = {{Pane(View().Grid()->SideButtonPane()), false}, {&View(), true}};
  for (const Case& c : cases) {
    const int selected = View().Grid()->SelectedIndex();
    QTest::mouseClick(c.target, Qt::LeftButton, {}, c.target->mapFrom(&View(), inArea));
    EXPECT_EQ(bar->IsExpanded(), c.expandedAfter);
    EXPECT_EQ(bar->isHidden(), !c.expandedAfter);
    EXPECT_EQ(strip->isHidden(), c.expandedAfter);
    EXPECT_EQ(View().SideButton(CRavikView::kCollapseButtonId)->isVisible(), c.expandedAfter);
    EXPECT_EQ(View().SideButton(CRavikView::kExpandButtonId)->isVisible(), !c.expandedAfter);
    QTest::qWait(200);
    EXPECT_EQ(View().Grid()->SelectedIndex(), selected) << "a fold is no selection";
  }
  // The gripper's button folds the bar and the strip's tab brings it back;
  // the side button shows the picture of the bar's new state each time.
  View().ShowSideButtons();
  auto* gripperButton = bar->titleBarWidget()->findChild<QToolButton*>();
  ASSERT_NE(gripperButton, nullptr);
  QTest::mouseClick(gripperButton, Qt::LeftButton);
  ASSERT_FALSE(bar->IsExpanded());
  ASSERT_FALSE(strip->isHidden());
  EXPECT_FALSE(View().SideButton(CRavikView::kCollapseButtonId)->isVisible());
  EXPECT_TRUE(View().SideButton(CRavikView::kExpandButtonId)->isVisible());
  QTest::mouseClick(strip, Qt::LeftButton, {}, strip->TabRect(0).center());
  EXPECT_TRUE(bar->IsExpanded());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(View().SideButton(CRavikView::kCollapseButtonId)->isVisible());
  EXPECT_FALSE(View().SideButton(CRavikView::kExpandButtonId)->isVisible());
}

TEST_F(MainFrameTest, AClickSelectsThePaneButTheEmptyGridPostsNothing) {
  QTest::mouseClick(Pane(3), Qt::LeftButton, {}, PaneCentre(3));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return View().Grid()->SelectedIndex() == 3; }, 10s));

  // Between the panes lies the grid's own background: a click there finds no pane.
  TakePosted();
  const QRegion gap = View().Grid()->GapRegion();
  ASSERT_FALSE(gap.isEmpty()) << "the 2 x 2 grid leaves a gap between its panes";
  const QPoint nowhere = gap.begin()->center();
  ASSERT_LT(View().Grid()->HitTest(nowhere), 0);
  QTest::mouseClick(&View(), Qt::LeftButton, {}, nowhere);
  QTest::qWait(300);
  EXPECT_EQ(View().Grid()->SelectedIndex(), 3);
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(MainFrameTest, DoubleClickFillsTheScreenAndASecondOneRestoresTheFrame) {
  const QRect before = frame_->geometry();
  QTest::mouseDClick(Pane(2), Qt::LeftButton, {}, PaneCentre(2));
  EXPECT_EQ(SavedFrameRect(), before);
  EXPECT_EQ(View().Grid()->ZoomedIndex(), 2);
  EXPECT_FALSE(frame_->PageBar()->IsExpanded());
  EXPECT_TRUE(frame_->windowFlags() & Qt::WindowStaysOnTopHint);
  // The view's corner lies on the screen's (up to the frame the platform
  // may draw around a window).
  const QRect screen = frame_->screen()->geometry();
  const QMargins margins = frame_->windowHandle()->frameMargins();
  const QPoint corner = View().mapToGlobal(QPoint(0, 0)) - screen.topLeft();
  EXPECT_LE(std::abs(corner.x()), margins.left()) << corner.x();
  EXPECT_LE(std::abs(corner.y()), margins.top()) << corner.y();

  // A double click on the zoomed pane goes back, wherever the pane now is.
  QTest::mouseDClick(Pane(2), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(SavedFrameRect().isEmpty());
  EXPECT_EQ(View().Grid()->ZoomedIndex(), -1);
  EXPECT_TRUE(frame_->PageBar()->IsExpanded());
  EXPECT_FALSE(frame_->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(WaitUntilWithEvents([&] { return frame_->geometry() == before; }, 5s)) << "frame back where it was";
  // Every pane of the layout is back inside the smaller view, none left at
  // a size from the full screen.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(View().rect().contains(Pane(i)->geometry())) << "pane " << i;
}

TEST_F(MainFrameTest, EscapeLeavesFullScreenOnlyWhileZoomed) {
  const QRect before = frame_->geometry();
  QTest::keyClick(frame_.get(), Qt::Key_Escape);
  EXPECT_EQ(frame_->geometry(), before);
  EXPECT_TRUE(SavedFrameRect().isEmpty());
  EXPECT_TRUE(frame_->PageBar()->IsExpanded());

  QTest::mouseDClick(Pane(1), Qt::LeftButton, {}, PaneCentre(1));
  ASSERT_EQ(View().Grid()->ZoomedIndex(), 1);
  QTest::keyClick(frame_->HomeTool()->Panel(), Qt::Key_Escape);
  EXPECT_EQ(View().Grid()->ZoomedIndex(), -1);
  EXPECT_TRUE(SavedFrameRect().isEmpty());
  EXPECT_TRUE(WaitUntilWithEvents([&] { return frame_->geometry() == before; }, 5s));
}

TEST_F(MainFrameTest, F11FillsTheScreenWithTheSelectedPaneAndTakesItBack) {
  const QRect before = frame_->geometry();
  QTest::mouseClick(Pane(3), Qt::LeftButton, {}, PaneCentre(3));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return View().Grid()->SelectedIndex() == 3; }, 10s));
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  QTest::keyClick(frame_->HomeTool()->Panel(), Qt::Key_F11);
  EXPECT_EQ(View().Grid()->ZoomedIndex(), 3);
  EXPECT_EQ(SavedFrameRect(), before);
  EXPECT_FALSE(frame_->PageBar()->IsExpanded());
  QTest::keyClick(frame_.get(), Qt::Key_F11);
  EXPECT_EQ(View().Grid()->ZoomedIndex(), -1);
  EXPECT_TRUE(SavedFrameRect().isEmpty());
  EXPECT_TRUE(WaitUntilWithEvents([&] { return frame_->geometry() == before; }, 5s));
}

TEST_F(MainFrameTest, RestoringWhileSignedOutKeepsTheWindowHiddenAndSignsInAgain) {
  struct Case {
    int loginState;
    bool visibleAfter;
    std::vector<Posted> posted;
  } cases[] = {{LoginSignedIn, true, {}}, {LoginUndecided, false, {{WM_GRID_SWITCH_ACCOUNT, 0, 0}}}};
  for (const Case& c : cases) {
    state_.loginState = c.loginState;
    frame_->showMinimized();
    QTest::qWait(50);
    TakePosted();
    frame_->showNormal();
    QTest::qWait(50);
    EXPECT_EQ(frame_->isVisible(), c.visibleAfter) << "loginState " << c.loginState;
    std::vector<Posted> posted;
    for (const Posted& p : TakePosted())
      if (p.message != WM_GRID_UPDATE_CHECK) posted.push_back(p);
    EXPECT_EQ(posted, c.posted) << "loginState " << c.loginState;
    frame_->show();
  }
}

TEST_F(MainFrameTest, TheAutomaticUpdateCheckIsAskedForShortlyAfterStart) {
  bool asked = false;
  ASSERT_TRUE(WaitUntilWithEvents([&] {
    for (const Posted& p : TakePosted()) asked = asked || p == Posted{WM_GRID_UPDATE_CHECK, 1, 0};
    return asked;
  }, 20s));
}

// The settings window of a pane: over the frame, with the view and the panel
// disabled and the pane's answers going to it while it is open.
TEST_F(MainFrameTest, SettingsWindowDisablesTheViewAndThePanelWhileOpen) {
  CMyCamera& camera = AddCamera("Porch", "RVKT-H-001");
  camera.StoreSettings(CameraSettings());
  CVideoWnd* pane = Pane(0);
  CameraSession session(camera);
  pane->SetSession(&session);
  CommandChannel channel(nullptr, cameras_);
  Services services = TestServices();
  services.commands = &channel;
  OpenCameraSettingsWindow(*frame_, services, *pane);
  auto* window = frame_->findChild<CDlgDeviceSetting*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isEnabled());
  EXPECT_FALSE(View().isEnabled());
  EXPECT_FALSE(frame_->HomeTool()->isEnabled());
  EXPECT_EQ(GetHudOwner(), window);
  // The camera's answers go to the window, not through the pane.
  EXPECT_TRUE(channel.HasSettingsWindow(camera));

  window->close();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return View().isEnabled(); }, 10s));
  EXPECT_TRUE(frame_->HomeTool()->isEnabled());
  EXPECT_EQ(frame_->findChild<CDlgDeviceSetting*>(), nullptr);
  EXPECT_EQ(GetHudOwner(), &View());
  EXPECT_FALSE(channel.HasSettingsWindow(camera));
  EXPECT_FALSE(pane->HasSettingsWindow());
  pane->SetSession(nullptr);
}

// The frame with six panes in every language: every text of the frame and
// its home panel fits; in Hebrew the frame reads from the right: the docking
// bar on the right, the big cell at the top right, the side buttons beside
// the bar with their arrow mirrored, each pane's title bar from the right
// (a look at build/screenshots/he/mainframe.png).
TEST_F(MainFrameTest, EveryTextFitsAndHebrewIsMirrored) {
  window_checks::ExpectProjectFonts();
  for (UiLanguage language : window_checks::kLanguages) {
    SCOPED_TRACE(UiLanguageCode(language));
    window_checks::ScopedLanguage scoped(language);
    frame_.reset();
    db_->SetVideoWndMode(6);  // after the old frame stored its own
    frame_ = std::make_unique<CMainFrame>(TestServices(), MainFrameServices{}, Recorder());
    frame_->setGeometry(40, 30, 1100, 800);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ASSERT_TRUE(WaitUntilWithEvents([&] { return Pane(0)->width() > 0; }, 10s));
    // Each page of the home panel in turn (the others are hidden).
    CSkinTab* tabs = frame_->HomeTool()->Panel()->TabBar();
    for (int tab = tabs->Count() - 1; tab >= 0; --tab) {
      tabs->SetSelectedIndex(tab);
      window_checks::ExpectTextsFit(frame_.get(), "main frame");
    }
    if (language != UiLanguage::Hebrew) continue;
    View().Grid()->SetLayoutCount(6);
    View().Grid()->LayOutNow(6);
    window_checks::ExpectRowsStartAtTheRight(frame_.get(), "main frame");
    GridCells cells;
    ASSERT_TRUE(ComputeGridLayout(6, View().width(), View().height(), cells));
    EXPECT_EQ(Pane(0)->geometry(), MirroredRect(cells.panes[0].ToQRect(), View().width())) << "the big cell";
    EXPECT_GT(frame_->PageBar()->mapTo(frame_.get(), QPoint(0, 0)).x(), View().mapTo(frame_.get(), QPoint(0, 0)).x())
        << "the docking bar on the right";
    View().ShowSideButtons();
    QApplication::processEvents();
    const auto buttons = View().findChildren<CSkinButton*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(buttons.empty());
    for (CSkinButton* button : buttons) EXPECT_EQ(button->geometry().right(), View().width() - 1) << "side button";
    // Its arrow is drawn mirrored: the picture shown is the stored one flipped.
    CSkinButton* side = buttons.front();
    QImage shown(side->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    side->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage stored(side->size(), QImage::Format_ARGB32_Premultiplied);
    stored.fill(Qt::transparent);
    {
      QPainter painter(&stored);
      painter.drawImage(QRect(QPoint(), side->size()), side->NormalImage().mirrored(true, false));
    }
    EXPECT_EQ(shown, stored);
    window_checks::SaveHebrewShot(frame_.get(), QStringLiteral("mainframe"));
  }
}

}  // namespace
