// Digital zoom from the wheel to the painted picture: PaneZoom's part, the
// pane's renderer and the real library, on a picture whose every pixel tells
// where it came from.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "camera/CMyCamera.h"
#include "liveview/CpuPaneRenderer.h"
#include "liveview/PaneVideoSink.h"
#include "liveview/PaneZoom.h"

namespace {

constexpr int kSize = 200;

// Luma says the column (70 + x/2), red-difference chroma the row
// (103 + y/4): blue depends on the column only, red minus blue on the row
// only, and neither is clipped by the conversion.
std::vector<uint8_t> WherePicture() {
  const int c = kSize / 2;
  std::vector<uint8_t> p(size_t(kSize) * kSize + 2 * size_t(c) * c, 128);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) p[size_t(y) * kSize + x] = uint8_t(70 + x / 2);
  uint8_t* v = p.data() + size_t(kSize) * kSize + size_t(c) * c;
  for (int y = 0; y < c; ++y)
    for (int x = 0; x < c; ++x) v[size_t(y) * c + x] = uint8_t(103 + y / 2);
  return p;
}

// Reads back the picture point (pixel centres at whole numbers) a painted
// pixel came from, against the picture painted whole: blue gives the column,
// red minus blue the row, each nearest by proportion between two of them.
class PointReader {
 public:
  explicit PointReader(const QImage& whole) : whole_(whole) {
    for (int x = 0; x < kSize; ++x) columns_.push_back(qBlue(whole.pixel(x, kSize / 2)));
    for (int y = 0; y < kSize; ++y) rows_.push_back(RedLessBlue(whole.pixel(kSize / 2, y)));
  }
  QPointF Origin(QRgb rgb) const { return {Find(columns_, qBlue(rgb)), Find(rows_, RedLessBlue(rgb))}; }
  const QImage& Whole() const { return whole_; }

 private:
  static int RedLessBlue(QRgb rgb) { return qRed(rgb) - qBlue(rgb); }
  // Mean position of the entries nearest to value (the ramps rise in steps).
  static double Find(const std::vector<int>& ramp, int value) {
    int best = 1 << 20;
    for (int v : ramp) best = std::min(best, std::abs(v - value));
    double sum = 0;
    int count = 0;
    for (size_t i = 0; i < ramp.size(); ++i)
      if (std::abs(ramp[i] - value) == best) sum += double(i), ++count;
    return sum / count;
  }
  QImage whole_;
  std::vector<int> columns_, rows_;
};

constexpr double kAcross = 1.5;
constexpr double kDown = 4.0;

// A pane's renderer and sink holding one picture, painted at kSize x kSize.
class ZoomedPane {
 public:
  ZoomedPane() : sink_([] {}) {
    const auto picture = WherePicture();
    slot_->PushCopy(picture.data(), kSize, kSize);
    sink_.Watch(slot_);
    renderer_.SetTargetSize(QSize(kSize, kSize));
  }
  QImage Paint(const PaneZoom& zoom) {
    renderer_.SetPart(zoom.Part());
    EXPECT_TRUE(renderer_.Prepare(sink_));
    return renderer_.FrontPicture();
  }

 private:
  std::shared_ptr<videolib::PictureSlot> slot_ = std::make_shared<videolib::PictureSlot>();
  PaneVideoSink sink_;
  CpuPaneRenderer renderer_;
};

TEST(PaneZoom, TheWheelKeepsThePointUnderTheCursorAndScalesAroundIt) {
  struct Case {
    QPointF cursor;
    double notches;
  };
  // Corners, an edge and the middle; one notch, several, and past the limit.
  const Case cases[] = {{{0.5, 0.5}, 3},       {{199.5, 199.5}, 3}, {{180.5, 170.5}, 1},
                        {{10.5, 190.5}, 5},    {{100.5, 100.5}, 2}, {{199.5, 0.5}, 20}};
  ZoomedPane pane;
  const PointReader reader(pane.Paint(PaneZoom()));
  const QSizeF area(kSize, kSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor.x() << "," << c.cursor.y() << " x" << c.notches);
    PaneZoom zoom;
    ASSERT_TRUE(zoom.WheelAt(c.cursor, area, c.notches));
    const double factor = std::min(std::pow(PaneZoom::kNotchFactor, c.notches), PaneZoom::kMaxFactor);
    EXPECT_DOUBLE_EQ(zoom.Factor(), factor);
    const QImage shot = pane.Paint(zoom);
    // The pixel under the cursor shows the same picture point as before;
    // pixels across the pane show the points the zoom around the cursor
    // puts there (the scaler's fast filter may drift by a picture pixel
    // towards the far edge).
    struct Sample {
      QPointF at;
      double across, down;
    };
    std::vector<Sample> samples{{c.cursor, kAcross, kDown}};
    for (int sy = 5; sy < kSize; sy += 38)
      for (int sx = 5; sx < kSize; sx += 38) samples.push_back({{sx + 0.5, sy + 0.5}, kAcross + 1, kDown + 1});
    for (const Sample& sample : samples) {
      const QPointF want = c.cursor + (sample.at - c.cursor) / factor - QPointF(0.5, 0.5);
      const QPointF got = reader.Origin(shot.pixel(int(sample.at.x()), int(sample.at.y())));
      EXPECT_NEAR(got.x(), std::clamp(want.x(), 0.0, kSize - 1.0), sample.across) << "at " << sample.at.x() << "," << sample.at.y();
      EXPECT_NEAR(got.y(), std::clamp(want.y(), 0.0, kSize - 1.0), sample.down) << "at " << sample.at.x() << "," << sample.at.y();
    }
  }
}

TEST(PaneZoom, DraggingPansWithinThePictureAndResetShowsAllOfIt) {
  ZoomedPane pane;
  const PointReader reader(pane.Paint(PaneZoom()));
  const QSizeF area(kSize, kSize);
  PaneZoom zoom;
  EXPECT_FALSE(zoom.PanBy({10, 10}, area)) << "nothing to pan at 1x";
  ASSERT_TRUE(zoom.WheelAt({100, 100}, area, 4));  // 2.44x around the middle
  const double factor = zoom.Factor();
  const QPointF before = reader.Origin(pane.Paint(zoom).pixel(100, 100));
  // Dragging right by 30 pixels brings what was left of the middle under it.
  ASSERT_TRUE(zoom.PanBy({30, -20}, area));
  const QPointF after = reader.Origin(pane.Paint(zoom).pixel(100, 100));
  // Two readings apart: twice the reading's tolerance.
  EXPECT_NEAR(after.x(), before.x() - 30 / factor, 2 * kAcross);
  EXPECT_NEAR(after.y(), before.y() + 20 / factor, 2 * kDown);
  // A long drag stops at the picture's top left corner.
  zoom.PanBy({5000, 5000}, area);
  EXPECT_NEAR(reader.Origin(pane.Paint(zoom).pixel(0, 0)).x(), 0, kAcross);
  EXPECT_FALSE(zoom.PanBy({10, 10}, area)) << "already at the edge";

  zoom.Reset();
  EXPECT_EQ(zoom.Factor(), 1.0);
  const QImage whole = pane.Paint(zoom);
  EXPECT_EQ(whole, reader.Whole());
  // Zooming back out by as many notches lands on the whole picture exactly.
  ASSERT_TRUE(zoom.WheelAt({30, 40}, area, 3));
  ASSERT_TRUE(zoom.WheelAt({170, 20}, area, -3));
  EXPECT_FALSE(zoom.Active());
  EXPECT_FALSE(zoom.WheelAt({30, 40}, area, -1)) << "never below 1x";
}

}  // namespace
