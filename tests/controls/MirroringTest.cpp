// The kit's right-to-left rule and its texts that fit: rectangles in and
// out, widgets that stay mirrored, windowless controls drawn and hit where
// they are shown, check boxes that grow or wrap, and the text walk.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "TestSupport.h"
#include "controls/ControlButtons.h"
#include "controls/Mirroring.h"
#include "controls/TextFit.h"
#include "controls/UiMetrics.h"

namespace {

class MirroringTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
};

TEST_F(MirroringTest, RectanglesAreMirroredAcrossTheParentWidth) {
  const struct {
    const char* what;
    QRect in;
    int parentWidth;
    QRect out;
  } cases[] = {
      {"at the left edge", {0, 0, 10, 5}, 100, {90, 0, 10, 5}},
      {"at the right edge", {90, 3, 10, 5}, 100, {0, 3, 10, 5}},
      {"centred stays", {40, 1, 20, 2}, 100, {40, 1, 20, 2}},
      {"spanning the parent", {0, 0, 100, 50}, 100, {0, 0, 100, 50}},
      {"wider than the parent", {-5, 0, 120, 1}, 100, {-15, 0, 120, 1}},
      {"empty", {30, 0, 0, 0}, 100, {70, 0, 0, 0}},
      // The six-pane layout's big cell in an 800 × 600 view: two thirds at the top left.
      {"six-pane big cell", {0, 0, 533, 400}, 800, {267, 0, 533, 400}},
      // The view's side button, 12 × 56 at the left edge, half way down a 1024 × 700 view.
      {"side button", {0, 294, 12, 56}, 1024, {1012, 294, 12, 56}},
      // The login dialog's check box beside the picture.
      {"login check box", {113, 207, 100, 17}, 380, {167, 207, 100, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MirroredRect(c.in, c.parentWidth), c.out);
    EXPECT_EQ(MirroredRect(c.out, c.parentWidth), c.in) << "the rule is its own inverse";
    EXPECT_EQ(VisualRect(Qt::RightToLeft, c.parentWidth, c.in), c.out);
    EXPECT_EQ(VisualRect(Qt::LeftToRight, c.parentWidth, c.in), c.in);
    // The same rule inside an area that does not start at the parent's edge
    // (a pane's picture below its title bar, beside a black border).
    const QRect area(37, 20, c.parentWidth, 200);
    EXPECT_EQ(VisualRectWithin(Qt::RightToLeft, area, c.in.translated(37, 0)), c.out.translated(37, 0));
    EXPECT_EQ(VisualRectWithin(Qt::LeftToRight, area, c.in.translated(37, 0)), c.in.translated(37, 0));
  }
}

TEST_F(MirroringTest, PlacedWidgetsFollowTheParentsWidthAndDirection) {
  QWidget parent;
  parent.resize(300, 100);
  parent.setLayoutDirection(Qt::RightToLeft);
  QWidget child(&parent);
  parent.show();  // a hidden window hears of its new size only when shown
  PlaceWidget(&child, QRect(10, 5, 50, 20));
  EXPECT_EQ(child.geometry(), QRect(240, 5, 50, 20));
  // A window sized after building its controls still comes out mirrored.
  parent.resize(400, 100);
  EXPECT_EQ(child.geometry(), QRect(340, 5, 50, 20));
  MoveWidget(&child, QPoint(0, 7));
  EXPECT_EQ(child.geometry(), QRect(350, 7, 50, 20));
  EXPECT_EQ(LayoutGeometry(&child), QRect(0, 7, 50, 20));
  parent.setLayoutDirection(Qt::LeftToRight);
  EXPECT_EQ(child.geometry(), QRect(0, 7, 50, 20));
  // Left to right, a resize leaves children the window moves itself alone.
  child.move(30, 30);
  parent.resize(200, 100);
  EXPECT_EQ(child.pos(), QPoint(30, 30));
}

TEST_F(MirroringTest, OnlyDirectionPicturesAreFlipped) {
  QImage arrow(4, 1, QImage::Format_ARGB32);
  arrow.fill(Qt::white);
  arrow.setPixelColor(0, 0, Qt::black);  // points left
  EXPECT_EQ(DirectionPicture(arrow, Qt::LeftToRight), arrow);
  const QImage flipped = DirectionPicture(arrow, Qt::RightToLeft);
  EXPECT_EQ(flipped.pixelColor(3, 0), QColor(Qt::black));
  EXPECT_EQ(flipped.pixelColor(0, 0), QColor(Qt::white));
}

// A check box of a right-to-left host: shown, hit and drawn mirrored, the
// box on the right and the text to its left.
TEST_F(MirroringTest, WindowlessCheckBoxInARightToLeftHost) {
  QTemporaryDir dir;
  RecordingHost host;
  host.widget.resize(300, 100);
  host.widget.setLayoutDirection(Qt::RightToLeft);
  CCheckButton box(&host, 7, QRect(10, 10, 100, 17), QStringLiteral("ab"), true, false);
  ASSERT_TRUE(box.LoadImageFile(WriteFramesPng(dir, "box.png", 6, 13, 13)));
  EXPECT_EQ(box.GetBounds(), QRect(190, 10, 100, 17));
  EXPECT_EQ(box.LayoutBounds(), QRect(10, 10, 100, 17));
  EXPECT_EQ(box.TextRect(), QRect(190, 10, 84, 17));
  // The left-to-right place is now empty; the shown one takes the click.
  EXPECT_FALSE(box.ButtonDown(0, 15, 15));
  box.ButtonDown(0, 285, 15);
  box.ButtonUp(0, 285, 15);
  EXPECT_TRUE(box.IsTicked());
  const QImage canvas = PaintCanvas(300, 40, [&](QPainter& p) { box.Draw(p); });
  EXPECT_EQ(canvas.pixelColor(283, 15), FrameColor(4)) << "the box (ticked and hot) at the right";
  EXPECT_EQ(canvas.pixelColor(15, 15), QColor(Qt::white)) << "nothing at the left-to-right place";
}

// How a windowless text that is too long for its rectangle is shown.
TEST_F(MirroringTest, CheckBoxesGrowThenWrapWithinTheirLimit) {
  RecordingHost host;
  host.widget.resize(400, 200);
  const QString text = QStringLiteral("Logowanie automatyczne po uruchomieniu");
  const int textWidth = QFontMetrics(MakeUiFont(14)).horizontalAdvance(text);
  const QRect start(10, 10, 60, 17);  // text part: 60 - 16 = 44 pixels
  const struct {
    const char* what;
    QRect limit;
    bool fits;
    bool wider;
    bool taller;
  } cases[] = {
      {"fixed", {}, false, false, false},
      {"room to grow", QRect(10, 10, textWidth + 40, 17), true, true, false},
      {"too narrow: wraps", QRect(10, 10, textWidth / 2 + 20, 60), true, true, true},
      {"no room at all", QRect(10, 10, 60, 17), false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCheckButton box(&host, 7, start, text, true, false);
    if (!c.limit.isEmpty()) box.SetGrowLimit(c.limit);
    EXPECT_EQ(box.TextFits(), c.fits);
    EXPECT_EQ(box.LayoutBounds().width() > start.width(), c.wider);
    EXPECT_EQ(box.LayoutBounds().height() > start.height(), c.taller);
    EXPECT_EQ(box.LayoutBounds().topLeft(), start.topLeft());
    if (!c.limit.isEmpty()) {
      EXPECT_TRUE(c.limit.contains(box.LayoutBounds()));
    }
  }
  // A later, shorter text gives the room back.
  CCheckButton box(&host, 7, start, text, true, false);
  box.SetGrowLimit(QRect(10, 10, 380, 40));
  box.SetText(QStringLiteral("ok"));
  EXPECT_EQ(box.LayoutBounds(), start);
}

TEST_F(MirroringTest, TheWalkNamesWhatDoesNotFitAndWidgetsCanBeFitted) {
  QWidget window;
  window.resize(300, 200);
  auto* check = new QCheckBox(QStringLiteral("Zapamiętaj hasło na tym komputerze"), &window);
  check->setObjectName(QStringLiteral("check1"));
  PlaceWidget(check, QRect(10, 10, 60, 20));
  auto* label = new QLabel(QStringLiteral("Synchronizuj czas kamery z czasem tego komputera"), &window);
  label->setObjectName(QStringLiteral("label1"));
  PlaceWidget(label, QRect(10, 40, 60, 20));
  auto* hidden = new QLabel(QStringLiteral("shown only later, on purpose much too long"), &window);
  PlaceWidget(hidden, QRect(10, 70, 10, 20));
  hidden->hide();

  auto misfits = FindTextMisfits(&window);
  ASSERT_EQ(misfits.size(), 2u) << DescribeMisfits(misfits).toStdString();
  EXPECT_EQ(misfits[0].control, QStringLiteral("check1"));
  EXPECT_EQ(misfits[0].available, 60);
  EXPECT_GT(misfits[0].needed, 60);
  EXPECT_TRUE(DescribeMisfits(misfits).contains(QStringLiteral("label1")));

  FitWidgetText(check, QRect(10, 10, 280, 20));  // room to grow
  FitWidgetText(label, QRect(10, 40, 150, 100));  // must wrap
  EXPECT_TRUE(FindTextMisfits(&window).empty()) << DescribeMisfits(FindTextMisfits(&window)).toStdString();
  EXPECT_TRUE(label->wordWrap());
  EXPECT_GT(label->height(), 20);
  EXPECT_EQ(check->geometry().left(), 10);
}

}  // namespace
