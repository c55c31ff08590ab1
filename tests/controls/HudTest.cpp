// The HUD service: requests from any thread, one notice at a time, owner,
// self-closing, layout by style and the skin-coloured frame.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <thread>

#include "TestSupport.h"
#include "controls/CPictureEx.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "controls/HudService.h"
#include "controls/MessageBoxHud.h"
#include "controls/UiMetrics.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/QtWaitUntil.h"
#include "support/WindowLanguageChecks.h"

namespace {

// Lets queued requests run and closed windows go away.
void Settle() {
  // processEvents alone does not run deferred deletes, so each round also sends DeferredDelete to
  // destroy closed HUDs. Five rounds let requests that queue further work finish too.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Counts only visible HUD windows, so one that is hidden but not yet deleted is ignored.
int OpenHuds() {
  int n = 0;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* hud = qobject_cast<CMessageBoxHud*>(w); hud && hud->isVisible()) ++n;
  return n;
}

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    // The owner is shown and registered after the service is installed, so requests in each test
    // have a window to attach to.
    InstallHudService();
    owner = std::make_unique<QWidget>();
    owner->resize(800, 600);
    owner->show();
    SetHudOwner(owner.get());
  }
  void TearDown() override {
    // The current HUD is closed and destroyed, and the owner cleared, before the fixture's owner
    // widget is deleted.
    CloseHud();
    Settle();
    SetHudOwner(nullptr);
  }
  std::unique_ptr<QWidget> owner;
};

TEST_F(HudTest, SecondNoticeClosesTheFirst) {
  ShowHudSuccess("", "first", 3000);
  ShowHudSuccess("", "second", 3000);
  // Requests are handled through the event loop, so the test waits until the second notice is
  // current; Settle then removes the first.
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() && CurrentHud()->Text() == "second"; }));
  Settle();
  EXPECT_EQ(OpenHuds(), 1);
  // An empty title falls back to "MessageBoxHud".
  EXPECT_EQ(CurrentHud()->windowTitle(), "MessageBoxHud");
}

TEST_F(HudTest, BusyNoticeClosesItselfAfterItsDuration) {
  HudRequest busy;
  busy.style = HudBusy;
  busy.textId = 254;
  busy.durationMs = 2000;  // long enough to be seen open on a loaded machine
  PostHudRequest(busy);
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() != nullptr; }));
  // The text for the id comes from LoadText.
  EXPECT_EQ(CurrentHud()->Text(), QString::fromStdString(LoadText(254)));
  EXPECT_TRUE(CurrentHud()->IsCloseTimerRunning());
  // With no close request, the notice closing proves its timer fired.
  EXPECT_TRUE(WaitUntilWithEvents([] { return CurrentHud() == nullptr; }));
  EXPECT_EQ(OpenHuds(), 0);
}

TEST_F(HudTest, ZeroDurationStaysUntilClosed) {
  ShowHudText("stays", 0);
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() != nullptr; }));
  // A zero duration starts no close timer, and the text style shows no OK button.
  EXPECT_FALSE(CurrentHud()->IsCloseTimerRunning());
  EXPECT_FALSE(CurrentHud()->OkButton()->isVisible());
  CloseHud();
  EXPECT_TRUE(WaitUntilWithEvents([] { return CurrentHud() == nullptr; }));
}

TEST_F(HudTest, RequestsFromAnotherThreadShowWithAllTheirValues) {
  std::thread worker([] { ShowHudError("Upgrade", "from the worker", 5000); });
  // The worker is joined before waiting, so the notice can only appear through the GUI thread's
  // event loop.
  worker.join();
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() != nullptr; }));
  CMessageBoxHud* hud = CurrentHud();
  EXPECT_EQ(hud->Style(), HudError);
  EXPECT_EQ(hud->Text(), "from the worker");
  EXPECT_EQ(hud->DurationMs(), 5000);
  EXPECT_EQ(hud->windowTitle(), "Upgrade");
  // A notice with its own title is still closed by the next request.
  std::thread next([] { ShowHudText(std::string("next"), 0); });
  next.join();
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() && CurrentHud()->Text() == "next"; }));
  Settle();
  EXPECT_EQ(OpenHuds(), 1);
}

TEST_F(HudTest, WithoutOwnerNothingIsShownAndTheShowingOneCloses) {
  ShowHudText("before", 0);
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() != nullptr; }));
  // SetHudOwner returns the previous owner. Clearing it closes the notice on screen, and later
  // requests show nothing.
  EXPECT_EQ(SetHudOwner(nullptr), owner.get());
  ShowHudSuccess("", "nobody sees this", 3000);
  Settle();
  EXPECT_EQ(CurrentHud(), nullptr);
  EXPECT_EQ(OpenHuds(), 0);
}

TEST_F(HudTest, OwnerDestroyedWhileShowing) {
  ShowHudLoading();
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() != nullptr; }));
  // Destroying the owner while a notice shows must clear both the current HUD and the registered
  // owner.
  owner.reset();
  Settle();
  EXPECT_EQ(CurrentHud(), nullptr);
  EXPECT_EQ(GetHudOwner(), nullptr);
}

TEST_F(HudTest, LayoutFollowsTheStyle) {
  for (HudStyle style : {HudText, HudBusy, HudSuccess, HudError}) {
    // Duration 0 keeps the notice from closing itself while its layout is measured.
    CMessageBoxHud hud(owner.get(), "MessageBoxHud", "text", 0, style);
    hud.show();
    const int W = hud.width(), H = hud.height();
    const QRect icon = hud.IconButton()->geometry(), ok = hud.OkButton()->geometry();
    const QRect text = hud.TextControl()->geometry();
    // In every style the icon is only a picture and never reacts to clicks.
    EXPECT_FALSE(hud.IconButton()->isEnabled());
    switch (style) {
      case HudText:
        // The plain text style gives the whole window to the text.
        EXPECT_EQ(text, QRect(0, 0, W, H));
        EXPECT_FALSE(hud.OkButton()->isVisible());
        EXPECT_FALSE(hud.IconButton()->isVisible());
        break;
      case HudBusy:
        EXPECT_EQ(text, QRect(icon.width(), 0, W - icon.width(), H));
        ASSERT_NE(hud.Animation(), nullptr);
        EXPECT_EQ(hud.Animation()->Id(), CMessageBoxHud::kAnimationId);
        // The 25-pixel animation is centred in the icon column.
        EXPECT_EQ(hud.Animation()->pos(),
                  QPoint((icon.width() - 25) / 2, (icon.height() - 25) / 2));
        EXPECT_FALSE(hud.OkButton()->isVisible());
        break;
      case HudSuccess:
      case HudError:
        EXPECT_EQ(text.topLeft(), QPoint(icon.width(), 0));
        // Success and error put the text between the icon and the OK button.
        EXPECT_EQ(text.width(), W - ok.width() - icon.width());
        EXPECT_TRUE(hud.OkButton()->isVisible());
        EXPECT_TRUE(hud.IconButton()->isVisible());
        EXPECT_EQ(hud.OkButton()->text(), QString::fromStdString(LoadText(281)));
        break;
    }
  }
}

TEST_F(HudTest, FrameIsDrawnInTheSkinColour) {
  for (int skin : {kDefaultSkinColor, 0xC03020}) {
    // The default colour and one other are both checked, so a frame stuck at the default would
    // fail.
    SetSkinColor(skin);
    CMessageBoxHud hud(owner.get(), "MessageBoxHud", "framed", 0, HudText);
    hud.show();
    const QImage shot = hud.grab().toImage();
    for (QPoint p : {QPoint(0, 0), QPoint(2, 10), QPoint(hud.width() - 1, hud.height() - 3)})
      EXPECT_EQ(shot.pixelColor(p), ColorFromRgbValue(skin)) << p.x() << "," << p.y();
    // A point just inside, (3,3), must not be frame colour, so the frame is only a few pixels
    // wide.
    EXPECT_NE(shot.pixelColor(3, 3), ColorFromRgbValue(skin));
  }
  // Later tests expect the default skin.
  SetSkinColor(kDefaultSkinColor);
}

TEST_F(HudTest, OkButtonCloses) {
  ShowHudSuccess("", "done", 0);
  ASSERT_TRUE(WaitUntilWithEvents([] { return CurrentHud() != nullptr; }));
  // Clicking OK closes the notice even though its duration is 0.
  QTest::mouseClick(CurrentHud()->OkButton(), Qt::LeftButton);
  EXPECT_TRUE(WaitUntilWithEvents([] { return CurrentHud() == nullptr; }));
}

// The notices the windows raise, in every language and style: the text is
// whole (it wraps); in Hebrew the icon leads at the right and OK ends at the
// left (a look at build/screenshots/he/hud.png).
TEST_F(HudTest, EveryNoticeFitsAndHebrewIsMirrored) {
  const int texts[] = {TextId::kCameraOffline,     TextId::kFullDayRecording,   TextId::kIsLatestVersion,
                       TextId::kLatestVersionFailed, TextId::kMicrophoneFailed, TextId::kRefreshListDone,
                       TextId::kSettingInProgress, TextId::kSettingsListFailed, TextId::kSpeakerFailed};
  for (UiLanguage language : window_checks::kLanguages) {
    SCOPED_TRACE(UiLanguageCode(language));
    window_checks::ScopedLanguage scoped(language);
    for (int id : texts) {
      for (HudStyle style : {HudText, HudBusy, HudSuccess, HudError}) {
        CMessageBoxHud hud(owner.get(), "MessageBoxHud", QString::fromStdString(LoadText(id)), 0, style);
        hud.setObjectName(QStringLiteral("hud-text%1-style%2").arg(id).arg(int(style)));
        hud.show();
        window_checks::ExpectTextsFit(&hud, "HUD");
        // Every combination gets the fit check. Only Hebrew with kSettingsListFailed in the error
        // style is also checked for mirroring and saved as a screenshot.
        if (language != UiLanguage::Hebrew || id != TextId::kSettingsListFailed || style != HudError) continue;
        window_checks::ExpectRowsStartAtTheRight(&hud, "HUD");
        EXPECT_EQ(hud.IconButton()->geometry().right(), hud.width() - 1);
        // OK's left edge is the mirror of its layout-space right edge: with width 300 and a layout
        // right of 59, the left edge is 300 − 59 − 1 = 240.
        EXPECT_EQ(hud.OkButton()->geometry().left(), hud.width() - LayoutGeometry(hud.OkButton()).right() - 1);
        window_checks::SaveHebrewShot(&hud, QStringLiteral("hud"));
      }
    }
  }
}

}  // namespace
