// What a pane draws over its picture follows the pane's direction (the
// picture itself never does): drawn with a right-to-left painter, each
// overlay lands in the mirror place inside the picture, which here does not
// start at the image's edge, as a pane's picture starts below its title bar
// and inside its border.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

#include "liveview/PaneSoundOverlay.h"
#include "liveview/PaneStatsOverlay.h"

namespace {

// Text needs the font database, which needs a GUI application (offscreen).
class GuiApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "pane_overlay_mirroring";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiApplication);

const QRect kPicture(30, 20, 320, 180);

// The columns painted in a colour other than the black background.
struct Columns {
  int first = -1, last = -1;
};

Columns PaintedColumns(const QImage& image, const std::function<bool(QRgb)>& counts) {
  Columns c;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (counts(image.pixel(x, y))) {
        if (c.first < 0) c.first = x;
        c.last = x;
        break;
      }
  return c;
}

QImage Painted(Qt::LayoutDirection direction, const std::function<void(QPainter&)>& paint) {
  QImage image(400, 240, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setLayoutDirection(direction);
  paint(painter);
  return image;
}

bool NotBlack(QRgb pixel) { return (pixel & 0xffffff) != 0; }
bool Greenish(QRgb pixel) { return qGreen(pixel) > 150 && qRed(pixel) < 120; }

}  // namespace

TEST(PaneOverlayMirroring, OverlaysTakeTheMirrorPlaceInsideThePicture) {
  struct Case {
    const char* what;
    std::function<void(QPainter&)> paint;
    std::function<bool(QRgb)> counts;
  };
  const PaneStatsOverlay stats;
  const Case cases[] = {
      {"statistics box", [&](QPainter& p) { stats.Paint(p, kPicture); }, NotBlack},
      {"level meter", [](QPainter& p) { PaintLevelMeter(p, kPicture, 100, false); }, NotBlack},
      // Half a level: the green part starts at the meter's leading end.
      {"level meter's fill", [](QPainter& p) { PaintLevelMeter(p, kPicture, 50, false); }, Greenish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Columns ltr = PaintedColumns(Painted(Qt::LeftToRight, c.paint), c.counts);
    const Columns rtl = PaintedColumns(Painted(Qt::RightToLeft, c.paint), c.counts);
    ASSERT_GE(ltr.first, kPicture.left());
    ASSERT_LT(ltr.last, kPicture.center().x()) << "left to right, it sits in the left half";
    // Mirrored across the picture: x' = left + right - x.
    EXPECT_EQ(rtl.first, kPicture.left() + kPicture.right() - ltr.last);
    EXPECT_EQ(rtl.last, kPicture.left() + kPicture.right() - ltr.first);
  }
}

TEST(PaneOverlayMirroring, TheMeterRectangleThatTestsAndPaintingShareMirrorsToo) {
  const QRect ltr = LevelMeterRect(kPicture, Qt::LeftToRight);
  const QRect rtl = LevelMeterRect(kPicture, Qt::RightToLeft);
  EXPECT_EQ(ltr.left() - kPicture.left(), kPicture.right() - rtl.right());
  EXPECT_EQ(ltr.top(), rtl.top());
  EXPECT_EQ(ltr.size(), rtl.size());
}
