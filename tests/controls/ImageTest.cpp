// Image loading by kind, stretched and nine-part drawing, premultiplication.
#include <gtest/gtest.h>

#include <QPainter>

#include "TestSupport.h"
#include "controls/CBitmapEx.h"
#include "controls/ImageUtil.h"

namespace {

// Every pixel different, so a misplaced column or row shows.
QImage Distinct(int w, int h) {
  // 17 and 29 share no factor with 256, so red identifies the column and green the row for any
  // size under 256.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 17 % 256, y * 29 % 256, (x + y) * 7 % 256));
  return image;
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
  CBitmapEx BitmapOf(const QImage& image) {
    // Every call saves to the same source.bmp in the fixture's temporary folder, which is removed
    // when the fixture is destroyed.
    const QString path = dir.filePath("source.bmp");
    image.save(path);
    CBitmapEx bitmap;
    EXPECT_TRUE(bitmap.LoadFromFile(path));
    return bitmap;
  }
  QTemporaryDir dir;
};

TEST(ImageKind, ExtensionFoundAnywhereAfterFirstCharacter) {
  struct Case {
    const char* path;
    ImageKind kind;
  } cases[] = {
      {"Login_bk.bmp", ImageKind::Bitmap},
      {"/res/old.bmp/picture.gif", ImageKind::Bitmap},  // the folder name decides
      {"photo.jpeg", ImageKind::Jpeg},
      {"PHOTO.JPG", ImageKind::Jpeg},
      {"a.ico", ImageKind::Icon},
      {"spin.gif", ImageKind::Gif},
      {"icon.png", ImageKind::Other},
      {".bmp", ImageKind::Other},  // at the first character it does not count
  };
  // The cases show matching ignores case ("PHOTO.JPG"), and .png falls under Other.
  for (const Case& c : cases) EXPECT_EQ(ImageKindOfPath(c.path), c.kind) << c.path;
}

TEST_F(ImageTest, LoadFromFileByKind) {
  const QImage source = Distinct(8, 6);
  const QString bmp = dir.filePath("Login_bk.bmp"), jpeg = dir.filePath("p.jpeg"),
                png = dir.filePath("icon.png");
  ASSERT_TRUE(source.save(bmp));
  ASSERT_TRUE(source.save(jpeg, "JPEG"));
  ASSERT_TRUE(source.save(png));

  CBitmapEx bitmap;
  ASSERT_TRUE(bitmap.LoadFromFile(bmp));
  // BMP is lossless, so the image must match the source exactly once both are in RGB32.
  EXPECT_EQ(bitmap.Image(), source.convertToFormat(QImage::Format_RGB32));
  ASSERT_TRUE(bitmap.LoadFromFile(jpeg));
  // JPEG is lossy, so only the size is compared.
  EXPECT_EQ(bitmap.Size(), QSize(8, 6));
  // A PNG loads nothing and drops what was held before.
  EXPECT_FALSE(bitmap.LoadFromFile(png));
  EXPECT_FALSE(bitmap.IsLoaded());
  QImage canvas(4, 4, QImage::Format_RGB32);
  QPainter painter(&canvas);
  // With nothing loaded, drawing returns false.
  EXPECT_FALSE(bitmap.DrawStretched(painter, 0, 0, false, QRect(0, 0, 4, 4)));
  EXPECT_FALSE(bitmap.LoadFromFile(dir.filePath("missing.bmp")));
}

TEST_F(ImageTest, StretchedIntoOwnSizeReproducesSource) {
  const QImage source = Distinct(13, 9);
  CBitmapEx bitmap = BitmapOf(source);
  for (auto [cx, cy] : {std::pair{0, 0}, {3, 0}, {0, 4}, {3, 4}, {12, 8}}) {
    // Any cut point, up to the last pixel (12,8), must give back the source unchanged when the
    // target is the source's own size, both as an image and when painted.
    EXPECT_EQ(bitmap.Stretched(cx, cy, source.size()), source) << cx << "," << cy;
    const QImage drawn = PaintCanvas(13, 9, [&](QPainter& p) {
      bitmap.DrawStretched(p, cx, cy, false, QRect(0, 0, 13, 9));
    });
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32), source);
  }
}

TEST_F(ImageTest, EdgeStretchKeepsBothEndsAndRepeatsOneColumn) {
  const QImage source = Distinct(5, 4);
  CBitmapEx bitmap = BitmapOf(source);
  // Worked example: width 5 cut at column 2 and stretched to 9 needs 4 extra columns. Columns 0
  // and 1 are copied, source column 2 fills x = 2 to 6, and source columns 3 and 4 land at x = 7
  // and 8.
  const QImage out = bitmap.Stretched(2, 0, QSize(9, 4));
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(out.pixel(0, y), source.pixel(0, y));
    EXPECT_EQ(out.pixel(1, y), source.pixel(1, y));
    for (int x = 2; x < 6; ++x) EXPECT_EQ(out.pixel(x, y), source.pixel(2, y)) << x;
    for (int x = 6; x < 9; ++x) EXPECT_EQ(out.pixel(x, y), source.pixel(x - 4, y)) << x;
  }
  // Height 4 cut at row 1 and stretched to 7 needs 3 extra rows. Source row 1 fills y = 1 to 4,
  // and the last source row ends at y = 6.
  const QImage rows = bitmap.Stretched(0, 1, QSize(5, 7));
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(rows.pixel(x, 0), source.pixel(x, 0));
    for (int y = 1; y < 5; ++y) EXPECT_EQ(rows.pixel(x, y), source.pixel(x, 1));
    EXPECT_EQ(rows.pixel(x, 6), source.pixel(x, 3));
  }
}

TEST_F(ImageTest, NinePartStretchKeepsCornersAndStretchesCentrePixel) {
  const QImage source = Distinct(6, 5);
  CBitmapEx bitmap = BitmapOf(source);
  // A 6 × 5 image cut at (2,2) and stretched to 20 × 15 keeps its four corner pixels. The centre
  // takes source pixel (2,2), the top edge takes row 0 and the left edge takes column 0.
  const QImage out = bitmap.Stretched(2, 2, QSize(20, 15));
  EXPECT_EQ(out.pixel(0, 0), source.pixel(0, 0));
  EXPECT_EQ(out.pixel(19, 0), source.pixel(5, 0));
  EXPECT_EQ(out.pixel(0, 14), source.pixel(0, 4));
  EXPECT_EQ(out.pixel(19, 14), source.pixel(5, 4));
  EXPECT_EQ(out.pixel(10, 7), source.pixel(2, 2));
  EXPECT_EQ(out.pixel(10, 0), source.pixel(2, 0));
  EXPECT_EQ(out.pixel(0, 7), source.pixel(0, 2));
}

TEST_F(ImageTest, CutAtTheFullHeightAndSmallerTargetsStayInside) {
  // The tab bar: its background is exactly as high as the strip, cut at the last row.
  const QImage source = Distinct(20, 50);
  CBitmapEx bitmap = BitmapOf(source);
  const QImage strip = bitmap.Stretched(10, 50, QSize(200, 50));
  EXPECT_EQ(strip.pixel(0, 49), source.pixel(0, 49));
  EXPECT_EQ(strip.pixel(199, 49), source.pixel(19, 49));
  EXPECT_EQ(strip.pixel(100, 20), source.pixel(10, 20));
  // Narrower than the source: the right end stays at the right edge.
  const QImage narrow = bitmap.Stretched(10, 0, QSize(15, 50));
  // Narrower than the source: the last source column still lands on the last target column, x =
  // 14.
  EXPECT_EQ(narrow.pixel(14, 3), source.pixel(19, 3));
}

TEST_F(ImageTest, KeyedDrawingLeavesMagentaTransparent) {
  QImage source(4, 1, QImage::Format_RGB32);
  source.fill(qRgb(255, 0, 255));
  source.setPixel(0, 0, qRgb(10, 20, 30));
  CBitmapEx bitmap = BitmapOf(source);
  // Keyed drawing leaves the magenta pixels showing the blue canvas behind them.
  const QImage drawn = PaintCanvas(4, 1, [&](QPainter& p) {
    bitmap.DrawStretched(p, 0, 0, true, QRect(0, 0, 4, 1));
  }, Qt::blue);
  EXPECT_EQ(drawn.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(drawn.pixel(3, 0), QColor(Qt::blue).rgb());
  // DrawKeyed scales 4 × 1 up to 8 × 2 and keys out the colour it is given.
  const QImage scaled = PaintCanvas(8, 2, [&](QPainter& p) {
    bitmap.DrawKeyed(p, QColor(255, 0, 255), QRect(0, 0, 8, 2));
  }, Qt::blue);
  EXPECT_EQ(scaled.pixel(0, 1), qRgb(10, 20, 30));
  EXPECT_EQ(scaled.pixel(7, 1), QColor(Qt::blue).rgb());
}

TEST_F(ImageTest, ExtractHalfTakesLeftOrRightState) {
  const QImage source = Distinct(8, 3);
  CBitmapEx bitmap = BitmapOf(source), half;
  // Index 2 takes the right half of the 8-pixel strip and index 1 the left; any other index fails.
  ASSERT_TRUE(bitmap.ExtractHalf(half, 2));
  EXPECT_EQ(half.Image(), source.copy(4, 0, 4, 3));
  ASSERT_TRUE(bitmap.ExtractHalf(half, 1));
  EXPECT_EQ(half.Image(), source.copy(0, 0, 4, 3));
  EXPECT_FALSE(bitmap.ExtractHalf(half, 3));
}

TEST_F(ImageTest, PremultipliedLoadTruncatesEachColour) {
  QImage source(2, 1, QImage::Format_ARGB32);
  source.setPixel(0, 0, qRgba(200, 100, 60, 100));
  source.setPixel(1, 0, qRgba(255, 255, 255, 0));
  const QString png = dir.filePath("alpha.png");
  ASSERT_TRUE(source.save(png));
  auto image = LoadPremultipliedImage(png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
  const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(0));
  // Each channel is multiplied by alpha and divided by 255, dropping the fraction: 200 × 100 ÷ 255
  // = 78.4 gives 78, and 100 × 100 ÷ 255 = 39.2 gives 39.
  EXPECT_EQ(line[0], qRgba(78, 39, 23, 100));  // 60 × 100 ÷ 255 = 23.5, truncated
  // A fully transparent pixel becomes all zero, whatever its colour.
  EXPECT_EQ(line[1], 0u);

  const QString jpeg = dir.filePath("opaque.jpg");
  ASSERT_TRUE(Distinct(4, 4).save(jpeg));
  auto opaque = LoadPremultipliedImage(jpeg);
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->hasAlphaChannel());
  // A missing file gives nullptr rather than an empty image.
  EXPECT_EQ(LoadPremultipliedImage(dir.filePath("none.png")), nullptr);
}

TEST_F(ImageTest, NinePartDrawingKeepsFourPixelCorners) {
  // Two frames; the second is drawn, so x0 must be honoured too.
  const QImage frames = Distinct(24, 12);
  const QImage drawn = PaintCanvas(40, 30, [&](QPainter& p) {
    DrawNinePart(p, frames, 12, 12, 12, QRect(0, 0, 40, 30));
  });
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(drawn.pixel(x, y), frames.pixel(12 + x, y));
      EXPECT_EQ(drawn.pixel(36 + x, y), frames.pixel(20 + x, y));
      EXPECT_EQ(drawn.pixel(x, 26 + y), frames.pixel(12 + x, 8 + y));
      EXPECT_EQ(drawn.pixel(36 + x, 26 + y), frames.pixel(20 + x, 8 + y));
    }
  // A destination exactly the frame's size is a plain copy.
  const QImage same = PaintCanvas(12, 12, [&](QPainter& p) {
    DrawNinePart(p, frames, 12, 12, 12, QRect(0, 0, 12, 12));
  });
  EXPECT_EQ(same.convertToFormat(QImage::Format_RGB32), frames.copy(12, 0, 12, 12));
}

}  // namespace
