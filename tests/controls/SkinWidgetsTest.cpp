// Skin button, tab strip, static, group box and the animated picture,
// checked on the pixels they paint.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "TestSupport.h"
#include "controls/CPictureEx.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinTab.h"
#include "controls/FramedControls.h"
#include "controls/UiMetrics.h"
#include "support/QtWaitUntil.h"

namespace {

// Writes a one-colour PNG into the temporary directory and returns its path. The fixture's 10 × 10
// red, green and blue pictures make any sampled pixel tell which picture a widget painted.
QString SolidPng(const QTemporaryDir& dir, const QString& name, QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  const QString path = dir.filePath(name);
  image.save(path);
  return path;
}

// Sends the enter event straight to the widget, so hover is driven without moving a real pointer.
// (1, 1) lies inside every widget used here.
void Enter(QWidget& w) {
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&w, &enter);
}

void Leave(QWidget& w) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&w, &leave);
}

// The parent fills its background with white, so any pixel that a child leaves unpainted reads
// white when the parent is grabbed.
class SkinWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    parent.resize(400, 200);
    parent.setAutoFillBackground(true);
    parent.setPalette(QPalette(Qt::white));
    red = SolidPng(dir, "red.png", {10, 10}, Qt::red);
    green = SolidPng(dir, "green.png", {10, 10}, Qt::green);
    blue = SolidPng(dir, "blue.png", {10, 10}, Qt::blue);
  }
  // Grabs the widget's current rendering and samples one pixel. Grabbing the parent includes its
  // children, which is how centring and transparent areas are checked.
  QColor At(QWidget& w, QPoint p) { return w.grab().toImage().pixelColor(p); }

  // Members are built in declaration order, so the application exists before `parent` is
  // constructed.
  QtAppFirst appFirst;
  QTemporaryDir dir;
  QWidget parent;
  QString red, green, blue;
};

// Three items in a 300-wide strip give three 100 × 50 tabs, and the second tab is selected from
// the start. The pixel checks show that the picture rectangle's right and bottom edges are
// exclusive: (167, 41) is blue and (168, 42) is not. The selected tab shows its third picture
// (blue), and an unselected tab shows its first (red).
TEST_F(SkinWidgetsTest, TabGeometryAndSecondTabSelectedAtStart) {
  CSkinTab tab(&parent, 1004);
  tab.setGeometry(0, 0, 300, 50);
  QWidget pages[3];
  for (QWidget& page : pages) tab.AddItem(red, green, blue, &page);
  EXPECT_EQ(tab.SelectedIndex(), 1);
  EXPECT_EQ(tab.HeaderSize(), QSize(100, 50));
  EXPECT_EQ(tab.TabRect(1), QRect(100, 0, 100, 50));
  EXPECT_EQ(tab.PictureRect(1), RectLTRB(133, 7, 168, 42));

  const QImage shot = tab.grab().toImage();
  EXPECT_EQ(shot.pixelColor(133, 7), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(167, 41), QColor(Qt::blue));
  EXPECT_NE(shot.pixelColor(168, 42), QColor(Qt::blue));
  EXPECT_NE(shot.pixelColor(132, 6), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(50, 25), QColor(Qt::red));
}

// The pages are parented to the shown window because isVisible() can only become true once the
// window is shown.
TEST_F(SkinWidgetsTest, TabClickShowsItsPageAndHoverFollowsThePointer) {
  CSkinTab tab(&parent, 1004);
  tab.setGeometry(0, 0, 300, 50);
  QWidget pages[3];
  for (QWidget& page : pages) {
    page.setParent(&parent);
    tab.AddItem(red, green, blue, &page);
  }
  parent.show();
  QSignalSpy selected(&tab, &CSkinTab::tabSelected);
  // x = 250 falls in the third tab (200–300), so index 2 is selected. It emits one signal, and
  // only that tab's page stays visible.
  QTest::mouseClick(&tab, Qt::LeftButton, {}, QPoint(250, 25));
  EXPECT_EQ(tab.SelectedIndex(), 2);
  EXPECT_EQ(selected.count(), 1);
  EXPECT_TRUE(pages[2].isVisible());
  EXPECT_FALSE(pages[0].isVisible());
  EXPECT_FALSE(pages[1].isVisible());

  // Moving the pointer with no button held over tab 0 makes it hot, so it shows its second picture
  // (green). The selected tab keeps blue while another tab is hovered.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 25), QPointF(50, 25), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&tab, &move);
  EXPECT_EQ(tab.HoverIndex(), 0);
  EXPECT_EQ(At(tab, {50, 25}), QColor(Qt::green));
  EXPECT_EQ(At(tab, {250, 25}), QColor(Qt::blue));
  // Leaving clears the hover index to −1, and tab 0 goes back to its normal red picture.
  Leave(tab);
  EXPECT_EQ(tab.HoverIndex(), -1);
  EXPECT_EQ(At(tab, {50, 25}), QColor(Qt::red));
}

// With the auto-size flag set, the 100 × 80 geometry shrinks to the 50 × 40 picture, and the
// top-left corner stays at (30, 40).
TEST_F(SkinWidgetsTest, AutoSizedButtonTakesPictureSizeAtItsPlace) {
  CSkinButton button(&parent, 1041);
  button.setGeometry(30, 40, 100, 80);
  button.SetImages(SolidPng(dir, "n.png", {50, 40}, Qt::red), green, true);
  EXPECT_EQ(button.geometry(), QRect(30, 40, 50, 40));
  EXPECT_EQ(button.RectInParent(), QRect(30, 40, 50, 40));
  EXPECT_EQ(button.ImageWidth(), 50);
  EXPECT_EQ(At(button, {0, 0}), QColor(Qt::red));
  EXPECT_EQ(At(button, {49, 39}), QColor(Qt::red));
}

// Without auto-size, the 10 × 10 picture is centred in the 30 × 30 button: (30 − 10) ÷ 2 = 10, so
// the picture covers 10..19.
TEST_F(SkinWidgetsTest, LargerButtonCentresItsPictureAndHoverSwapsIt) {
  CSkinButton button(&parent, 1126);
  button.setGeometry(0, 0, 30, 30);
  button.SetImages(red, green, false);
  parent.show();
  EXPECT_EQ(At(parent, {10, 10}), QColor(Qt::red));   // (30 − 10) ÷ 2
  EXPECT_EQ(At(parent, {9, 9}), QColor(Qt::white));   // the parent shows around it
  Enter(button);
  EXPECT_EQ(button.State(), 1);
  EXPECT_EQ(At(parent, {15, 15}), QColor(Qt::green));
  Leave(button);
  EXPECT_EQ(At(parent, {15, 15}), QColor(Qt::red));
}

// When the hover picture fails to load, nothing is drawn while hot, so the parent's white
// background shows through.
TEST_F(SkinWidgetsTest, MissingHoverPictureShowsOnlyTheBackground) {
  CSkinButton button(&parent, 1041);
  button.setGeometry(0, 0, 10, 10);
  button.SetImages(red, dir.filePath("missing.png"), false);
  parent.show();
  Enter(button);
  EXPECT_EQ(At(parent, {5, 5}), QColor(Qt::white));
}

// A disabled button reports state 3, never becomes hot and keeps its normal picture. Leave is sent
// before re-enabling so that the next Enter starts hovering afresh, giving state 1 and green.
TEST_F(SkinWidgetsTest, DisabledButtonShowsNormalPictureAndIgnoresThePointer) {
  CSkinButton button(&parent, 1041);
  button.setGeometry(0, 0, 10, 10);
  button.SetImages(red, green, false);
  parent.show();
  button.setEnabled(false);
  Enter(button);
  EXPECT_EQ(button.State(), 3);
  EXPECT_FALSE(button.IsHovering());
  EXPECT_EQ(At(parent, {5, 5}), QColor(Qt::red));
  Leave(button);
  button.setEnabled(true);
  Enter(button);
  EXPECT_EQ(button.State(), 1);
  EXPECT_EQ(At(parent, {5, 5}), QColor(Qt::green));
}

// In a 200 × 100 box the frame lines run at x = 5 and x = 194 (200 − 1 − 5) and at y = 94. A
// highlighted frame is 2 pixels wide in the skin colour; otherwise it is 1 pixel in NormalColor.
// The pixel just inside the frame's width and the one at x = 4 must differ from the frame colour.
TEST_F(SkinWidgetsTest, GroupBoxFrameFollowsHighlight) {
  struct Case {
    bool highlighted;
    QColor frame;
    int width;
  } cases[] = {{true, SkinQColor(), 2}, {false, CGroupBoxEx::NormalColor(), 1}};
  for (const Case& c : cases) {
    CGroupBoxEx box("Motion", &parent);
    box.setGeometry(0, 0, 200, 100);
    box.SetHighlighted(c.highlighted);
    const QImage shot = box.grab().toImage();
    for (int i = 0; i < c.width; ++i) {
      EXPECT_EQ(shot.pixelColor(5 + i, 60), c.frame) << "left " << i;
      EXPECT_EQ(shot.pixelColor(194 - i, 60), c.frame) << "right " << i;
      EXPECT_EQ(shot.pixelColor(100, 94 - i), c.frame) << "bottom " << i;
    }
    EXPECT_NE(shot.pixelColor(5 + c.width, 60), c.frame);
    EXPECT_NE(shot.pixelColor(4, 60), c.frame);
  }
}

// DrawOnParent paints only from a background bitmap: a brush alone leaves the parent's canvas
// white. Once a bitmap is loaded, blue appears at (5, 5) inside the label, which is past the 4 × 4
// image's own size, and nothing appears left of x = 20. A hidden label paints nothing.
TEST_F(SkinWidgetsTest, StaticDrawsOnParentOnlyWhileShown) {
  CSkinStatic label(&parent, 1143);
  label.setGeometry(20, 10, 60, 20);
  label.SetBrush(QColor(Qt::blue));
  label.SetLabel("", 0, Qt::white);
  QImage canvas = PaintCanvas(100, 40, [&](QPainter& p) { label.DrawOnParent(p); });
  EXPECT_EQ(canvas.pixelColor(25, 15), QColor(Qt::white));  // a brush is for its own paint
  // The lambda is invoked on the spot: it writes the blue BMP and hands its path to LoadFromFile.
  label.BackgroundBitmap().LoadFromFile([&] {
    QImage bmp(4, 4, QImage::Format_RGB32);
    bmp.fill(Qt::blue);
    bmp.save(dir.filePath("bg.bmp"));
    return dir.filePath("bg.bmp");
  }());
  canvas = PaintCanvas(100, 40, [&](QPainter& p) { label.DrawOnParent(p); });
  EXPECT_EQ(canvas.pixelColor(25, 15), QColor(Qt::blue));
  EXPECT_EQ(canvas.pixelColor(19, 15), QColor(Qt::white));
  label.hide();
  canvas = PaintCanvas(100, 40, [&](QPainter& p) { label.DrawOnParent(p); });
  EXPECT_EQ(canvas.pixelColor(25, 15), QColor(Qt::white));
}

// Load fails on a missing file. A still picture resizes the widget from 5 × 5 to its own 12 × 8
// and is not an animation. For the GIF, Draw starts playback, and WaitUntilWithEvents pumps events
// until the shown frame index changes.
TEST_F(SkinWidgetsTest, PictureShowsStillsAndPlaysAnimations) {
  CPictureEx still(&parent, 1144, QRect(0, 0, 5, 5));
  EXPECT_FALSE(still.Load(dir.filePath("missing.gif")));
  ASSERT_TRUE(still.Load(SolidPng(dir, "still.png", {12, 8}, Qt::red)));
  EXPECT_FALSE(still.IsAnimation());
  EXPECT_EQ(still.size(), QSize(12, 8));

  CPictureEx spinner(&parent, 1144, QRect(0, 0, 5, 5));
  ASSERT_TRUE(spinner.Load(ResourcePath("gif_laoding_black_1_25.gif")));
  ASSERT_TRUE(spinner.IsAnimation());
  ASSERT_TRUE(spinner.Draw());
  EXPECT_TRUE(spinner.IsPlaying());
  const int first = spinner.CurrentFrame();
  EXPECT_TRUE(WaitUntilWithEvents([&] { return spinner.CurrentFrame() != first; })) << "the animation stands still";
  spinner.Stop();
  EXPECT_FALSE(spinner.IsPlaying());
}

}  // namespace
