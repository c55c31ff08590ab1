// The windowless controls: mouse state machines, notifications, drawing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "TestSupport.h"
#include "controls/AreaControls.h"
#include "controls/CEditEx.h"
#include "controls/ControlButtons.h"
#include "controls/ControlHost.h"

namespace {

// Every control shares this id, so host notes can be compared as (kId, first, second) tuples.
constexpr int kId = 1136;
// The right and bottom edges are exclusive: in the drawing test below, (49, 29) is painted and
// (50, 30) is not.
const QRect kBounds(10, 10, 40, 20);  // inside (20, 20), outside (100, 100)

// Each test gets a fresh host, so the notes and repaints it records start empty.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
  QTemporaryDir dir;
  RecordingHost host;
};

// The button states are 0 normal, 1 hot and 2 pressed. Dragging out keeps state 2 and MouseMove
// returns false. Releasing outside returns to 0 and sends only the press note (second = 1), with
// no click note (second = 2).
TEST_F(ControlsTest, ButtonDraggedOutsideKeepsPressedLookAndSendsNoClick) {
  CButtonEx button(&host, kId, kBounds, "Sign In", true, false);
  EXPECT_TRUE(button.MouseMove(0, 20, 20));
  EXPECT_EQ(button.State(), 1);
  EXPECT_TRUE(button.ButtonDown(0, 20, 20));
  EXPECT_EQ(button.State(), 2);
  EXPECT_FALSE(button.MouseMove(0, 100, 100));
  EXPECT_EQ(button.State(), 2);
  EXPECT_TRUE(button.ButtonUp(0, 100, 100));
  EXPECT_EQ(button.State(), 0);
  ASSERT_EQ(host.notes.size(), 1u);
  EXPECT_EQ(host.notes[0], std::make_tuple(kId, 0, 1));
}

// Releasing inside leaves the button hot (state 1) and sends the press note followed by exactly
// one click note.
TEST_F(ControlsTest, PressAndReleaseInsideIsExactlyOneClick) {
  CImageButton button(&host, kId, kBounds, "", true, false);
  button.ButtonDown(0, 20, 20);
  button.ButtonUp(0, 21, 21);
  EXPECT_EQ(button.State(), 1);
  EXPECT_EQ(host.notes, (std::vector<std::tuple<int, int, int>>{{kId, 0, 1}, {kId, 0, 2}}));
  EXPECT_EQ(host.Clicks(), 1);
}

// The sixth constructor argument set to true disables each control. For CEditEx the seventh
// argument is the password flag used further down. Every handler returns false, the host hears
// nothing, and the edit never opens its editor.
TEST_F(ControlsTest, DisabledControlsIgnoreTheMouse) {
  CButtonEx button(&host, kId, kBounds, "", true, true);
  CCheckButton box(&host, kId, kBounds, "", true, true);
  CEditEx edit(&host, kId, kBounds, "", true, true, false);
  for (CControlBase* c : std::initializer_list<CControlBase*>{&button, &box, &edit}) {
    EXPECT_FALSE(c->MouseMove(0, 20, 20));
    EXPECT_FALSE(c->ButtonDown(0, 20, 20));
    EXPECT_FALSE(c->ButtonUp(0, 20, 20));
  }
  EXPECT_TRUE(host.notes.empty());
  EXPECT_FALSE(edit.IsEditing());
}

// The box toggles only when both the press and the release land inside it. Afterwards the state is
// 4 if it is ticked and hot, 1 if it is hot but unticked, and 0 if the pointer ended outside.
TEST_F(ControlsTest, CheckButtonTogglesOnlyOnReleaseInsideAfterPressInside) {
  struct Case {
    QPoint down, up;
    bool ticked;
    int clicks;
  } cases[] = {
      {{20, 20}, {20, 20}, true, 1},
      {{20, 20}, {100, 100}, false, 0},
      {{100, 100}, {20, 20}, false, 0},  // no press on the box
  };
  for (const Case& c : cases) {
    // Each case has its own host, so Clicks() counts only that case's notes.
    RecordingHost local;
    CCheckButton box(&local, kId, kBounds, "Remember", true, false);
    box.ButtonDown(0, c.down.x(), c.down.y());
    box.ButtonUp(0, c.up.x(), c.up.y());
    EXPECT_EQ(box.IsTicked(), c.ticked);
    EXPECT_EQ(local.Clicks(), c.clicks);
    EXPECT_EQ(box.State(), c.up == QPoint(20, 20) ? (c.ticked ? 4 : 1) : 0);
  }
}

// The host reads the new value from inside the click notification.
class TickReadingHost : public RecordingHost {
 public:
  // The host records IsTicked() on every note. The click note comes last, so `tickedSeen` ends up
  // showing the value at click time.
  void OnControlNotify(int id, int first, int second) override {
    RecordingHost::OnControlNotify(id, first, second);
    tickedSeen = box->IsTicked();
  }
  CCheckButton* box = nullptr;
  bool tickedSeen = false;
};

TEST_F(ControlsTest, CheckButtonNotifiesAfterToggling) {
  TickReadingHost reader;
  CCheckButton box(&reader, kId, kBounds, "", true, false);
  reader.box = &box;
  box.ButtonDown(0, 20, 20);
  box.ButtonUp(0, 20, 20);
  EXPECT_TRUE(reader.tickedSeen);
}

// SetTicked(true) on an idle box gives state 2 and one repaint. Repeating the same value requests
// no further repaint. A disabled box ignores SetTicked entirely.
TEST_F(ControlsTest, SetTickedRepaintsOnChangeAndNotWhenDisabled) {
  CCheckButton box(&host, kId, kBounds, "", true, false);
  box.SetTicked(true);
  EXPECT_EQ(box.State(), 2);
  box.SetTicked(true);
  EXPECT_EQ(host.repaints.size(), 1u);

  CCheckButton disabled(&host, kId, kBounds, "", true, true);
  disabled.SetTicked(true);
  EXPECT_FALSE(disabled.IsTicked());
  EXPECT_EQ(disabled.State(), 0);
  EXPECT_EQ(host.repaints.size(), 1u);
}

// The box image has six 8-pixel frames, and a ticked, idle box draws frame 2 (blue). Columns from
// x = 11 onward, three pixels past the box, receive ink only when there is text.
TEST_F(ControlsTest, CheckButtonWithoutTextDrawsOnlyItsBox) {
  const QString png = WriteFramesPng(dir, "box.png", 6, 8, 8);
  for (const char* text : {"", "Automatic Logon"}) {
    CCheckButton box(&host, kId, QRect(0, 0, 120, 16), text, true, false);
    ASSERT_TRUE(box.LoadImageFile(png));
    box.SetTicked(true);
    const QImage drawn = PaintCanvas(120, 16, [&](QPainter& p) { box.Draw(p); });
    EXPECT_EQ(drawn.pixelColor(3, 3), FrameColor(2));
    bool inkBesideBox = false;
    for (int y = 0; y < 16; ++y)
      for (int x = 11; x < 120; ++x) inkBesideBox |= drawn.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(inkBesideBox, *text != '\0') << text;
  }
}

// Four 12-pixel frames give a FrameWidth of 48 ÷ 4 = 12. Both button kinds paint frame 0 at rest
// and frame 2 when pressed, across all of kBounds up to (49, 29).
TEST_F(ControlsTest, ButtonsDrawTheFrameOfTheirState) {
  const QString png = WriteFramesPng(dir, "btn.png", 4, 12, 12);
  CButtonEx nine(&host, kId, kBounds, "", true, false);
  CImageButton stretched(&host, kId, kBounds, "", true, false);
  ASSERT_TRUE(nine.LoadImageFile(png));
  ASSERT_TRUE(stretched.LoadImageFile(png));
  EXPECT_EQ(nine.Image().FrameWidth(), 12);
  for (CPushControl* b : std::initializer_list<CPushControl*>{&nine, &stretched}) {
    EXPECT_EQ(PaintCanvas(60, 40, [&](QPainter& p) { b->Draw(p); }).pixelColor(12, 12),
              FrameColor(0));
    b->ButtonDown(0, 20, 20);
    const QImage pressed = PaintCanvas(60, 40, [&](QPainter& p) { b->Draw(p); });
    EXPECT_EQ(pressed.pixelColor(12, 12), FrameColor(2));
    EXPECT_EQ(pressed.pixelColor(49, 29), FrameColor(2));
    EXPECT_EQ(pressed.pixelColor(50, 30), QColor(Qt::white));
  }
}

// A press inside opens a password-mode editor at the text bounds, moved 1 pixel left and 2 pixels
// down. Nine typed characters show as nine stars both during and after editing. The first note is
// (1131, 2, 1).
TEST_F(ControlsTest, PasswordEditShowsStarsAndReturnsTypedText) {
  CEditEx edit(&host, 1131, QRect(113, 174, 191, 28), "", true, false, true);
  edit.ButtonDown(0, 150, 180);
  ASSERT_TRUE(edit.IsEditing());
  EXPECT_EQ(edit.Editor()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(edit.Editor()->geometry(), edit.TextBounds().adjusted(-1, 2, 0, 0));
  QTest::keyClicks(edit.Editor(), "pa55 word");
  EXPECT_EQ(edit.GetText(), "pa55 word");
  EXPECT_EQ(edit.ShownText(), "*********");
  edit.Deactivate();
  EXPECT_FALSE(edit.IsEditing());
  EXPECT_EQ(edit.ShownText(), "*********");
  EXPECT_EQ(edit.GetText(), "pa55 word");
  EXPECT_EQ(host.notes.front(), std::make_tuple(1131, 2, 1));
}

// A stored text of seven characters shows as seven stars. BeginEdit loads it into the editor
// already selected, and EndEdit without typing leaves it unchanged.
TEST_F(ControlsTest, RememberedPasswordLeftUntouchedComesBackUnchanged) {
  CEditEx edit(&host, 1131, kBounds, "s3cret!", true, false, true);
  EXPECT_EQ(edit.ShownText(), "*******");
  edit.BeginEdit();
  ASSERT_TRUE(edit.IsEditing());
  EXPECT_EQ(edit.Editor()->text(), "s3cret!");
  EXPECT_TRUE(edit.Editor()->hasSelectedText());
  edit.EndEdit();
  EXPECT_EQ(edit.GetText(), "s3cret!");
}

// Setting a text equal to the current one requests no repaint; each changed text requests exactly
// one.
TEST_F(ControlsTest, EqualTextDoesNotRepaint) {
  CButtonEx button(&host, kId, kBounds, "Sign In", true, false);
  CEditEx edit(&host, 1130, kBounds, "me@example.com", true, false, false);
  button.SetText("Sign In");
  edit.SetText("me@example.com");
  EXPECT_TRUE(host.repaints.empty());
  button.SetText("Signing In...");
  edit.SetText("you@example.com");
  EXPECT_EQ(host.repaints.size(), 2u);
  EXPECT_EQ(edit.GetText(), "you@example.com");
}

// The expected values agree with alpha = 255 × (100 − t) ÷ 100, truncated, where t runs from top
// to bottom across the rows. For example, row 50 of 100 gives t = 50 and 127; t = 88 gives 30 for
// every row. Swapping top and bottom still gives 127 at the middle row.
TEST(AreaRows, AlphaRampsFromTopToBottom) {
  struct Case {
    int top, bottom, row, height, alpha;
  } cases[] = {
      {0, 100, 0, 100, 255}, {0, 100, 50, 100, 127}, {0, 100, 99, 100, 2},
      {88, 88, 0, 36, 30},   {88, 88, 35, 36, 30},   {100, 0, 50, 100, 127},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CArea::RowAlpha(c.top, c.bottom, c.row, c.height), c.alpha)
        << c.top << "/" << c.bottom << " row " << c.row;
}

// Drawing over black makes each row's red equal 0x80 × alpha ÷ 255. That gives 0x80 at row 0,
// about 64 at row 50 and about 1 at row 99.
TEST_F(ControlsTest, AreaBlendsEachRowOverWhatIsBeneath) {
  CArea area(&host, 1142, QRect(0, 0, 4, 100), "", true, false);
  area.SetFillColor(QColor(0x80, 0x80, 0x80));
  area.SetTransparency(0, 100);
  const QImage drawn = PaintCanvas(4, 100, [&](QPainter& p) { area.Draw(p); }, Qt::black);
  EXPECT_EQ(qRed(drawn.pixel(1, 0)), 0x80);
  EXPECT_NEAR(qRed(drawn.pixel(1, 50)), 0x80 * 127 / 255, 1);
  EXPECT_NEAR(qRed(drawn.pixel(1, 99)), 1, 1);
}

// Without a frame image the picture is drawn inset by 1 pixel. Once the frame is loaded, its blue
// border is drawn at the edge and the picture still shows in the middle.
TEST_F(ControlsTest, PhotoFrameDrawsFrameOnlyWithBothImages) {
  const QString picture = WriteFramesPng(dir, "head.png", 1, 10, 10);  // red
  QImage ring(12, 12, QImage::Format_ARGB32);
  ring.fill(Qt::transparent);
  for (int i = 0; i < 12; ++i)
    for (int j : {0, 11}) ring.setPixel(i, j, qRgb(0, 0, 255)), ring.setPixel(j, i, qRgb(0, 0, 255));
  const QString frame = dir.filePath("ring.png");
  ring.save(frame);

  CPhotoFrame photo(&host, 1129, QRect(0, 0, 30, 30), "", true, false);
  ASSERT_TRUE(photo.LoadImageFile(picture));
  QImage drawn = PaintCanvas(30, 30, [&](QPainter& p) { photo.Draw(p); });
  EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white));  // 1-pixel inset, no frame
  EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::red));
  ASSERT_TRUE(photo.LoadFrameImage(frame));
  drawn = PaintCanvas(30, 30, [&](QPainter& p) { photo.Draw(p); });
  EXPECT_EQ(drawn.pixelColor(0, 15), QColor(Qt::blue));
  EXPECT_EQ(drawn.pixelColor(15, 15), QColor(Qt::red));
}

// The host widget turns real mouse events into control calls. Clicking the button closes the edit
// that was open. Leave returns the hot button to 0. A press on empty ground followed by a release
// on the button adds no click.
TEST_F(ControlsTest, HostDeactivatesPreviousControlAndRestoresLookOnLeave) {
  CControlHostWidget widget;
  widget.resize(200, 100);
  auto* edit = widget.ControlList().Add(
      std::make_unique<CEditEx>(&widget, 1130, QRect(0, 0, 100, 30), "", true, false, false));
  auto* button = widget.ControlList().Add(
      std::make_unique<CButtonEx>(&widget, 1136, QRect(0, 50, 100, 30), "", true, false));
  std::vector<int> clicks;
  // Only click notes (second = 2) are collected, in the order they are sent.
  QObject::connect(&widget, &CControlHostWidget::controlNotified,
                   [&](int id, int, int second) { if (second == 2) clicks.push_back(id); });
  widget.show();

  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(edit->IsEditing());
  QTest::mouseMove(&widget, QPoint(10, 60));
  EXPECT_EQ(button->State(), 1);
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(10, 60));
  EXPECT_FALSE(edit->IsEditing());
  EXPECT_EQ(clicks, (std::vector<int>{1130, 1136}));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&widget, &leave);
  EXPECT_EQ(button->State(), 0);

  // Pressed on empty ground, released on the button: no click.
  QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(150, 90));
  QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(10, 60));
  EXPECT_EQ(clicks.size(), 2u);
}

}  // namespace
