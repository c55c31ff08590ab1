// The one-slot picture object: newest picture wins, overwrites are counted,
// and Show draws into exactly the requested rectangle of the surface.  And
// the decoder's picture pool, which keeps only a few spares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "videolib/PictureSlot.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

std::vector<uint8_t> Uniform(int w, int h, uint8_t y) {
  std::vector<uint8_t> p(videolib::Picture::SizeFor(w, h), 128);
  std::memset(p.data(), y, size_t(w) * h);
  return p;
}

struct Canvas {
  int width, height;
  std::vector<uint32_t> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0xdeadbeef) {}
  VelmorSurface Surface() { return {reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height}; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

TEST(PictureSlot, CountsOnlyPicturesReplacedBeforeTheyWereShown) {
  struct Case { const char* ops; int64_t skipped; bool hasNew; };
  // P push, S show, F free
  const Case cases[] = {
      {"P", 0, true},       {"PS", 0, false},     {"PP", 1, true},   {"PPP", 2, true},
      {"PSP", 0, true},     {"PSPS", 0, false},   {"PPSPP", 2, true}, {"PFP", 0, true},
      {"SS", 0, false},
  };
  const auto pixels = Uniform(16, 16, 100);
  for (const Case& c : cases) {
    VELMOR_PICTURE slot = apiCreateVideoPictureObj();
    Canvas canvas(16, 16);
    VelmorSurface s = canvas.Surface();
    VelmorRect r{0, 0, 16, 16};
    for (const char* op = c.ops; *op; ++op) {
      if (*op == 'P') {
        EXPECT_EQ(apiVideoPicturePushData(slot, pixels.data(), 16, 16), 1);
      }
      if (*op == 'S') apiVideoPictureShow(slot, &s, &r);
      if (*op == 'F') apiVideoPictureFreeData(slot);
    }
    EXPECT_EQ(apiVideoPictureGetSkipCount(slot), c.skipped) << c.ops;
    EXPECT_EQ(apiVideoPictureHasNew(slot), c.hasNew ? 1 : 0) << c.ops;
    apiReleaseVideoPictureObj(&slot);
    EXPECT_EQ(slot, nullptr);
  }
}

TEST(PictureSlot, ShowPaintsTheRectangleAndNothingElse) {
  VELMOR_PICTURE slot = apiCreateVideoPictureObj();
  Canvas canvas(64, 48);
  VelmorSurface s = canvas.Surface();
  VelmorRect r{10, 6, 42, 30};
  EXPECT_EQ(apiVideoPictureShow(slot, &s, &r), 0) << "nothing pushed yet";
  const auto white = Uniform(160, 90, 235);
  ASSERT_EQ(apiVideoPicturePushData(slot, white.data(), 160, 90), 1);
  ASSERT_EQ(apiVideoPictureShow(slot, &s, &r), 1);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 42 && y >= 6 && y < 30;
      if (inside) {
        EXPECT_GE(canvas.At(x, y) & 0xff, 0xf0u) << x << "," << y;
      } else {
        EXPECT_EQ(canvas.At(x, y), 0xdeadbeefu) << x << "," << y;
      }
    }
  apiVideoPictureFreeData(slot);
  EXPECT_EQ(apiVideoPictureShow(slot, &s, &r), 0) << "freed";
  apiReleaseVideoPictureObj(&slot);
}

TEST(PictureSlot, EveryRectangleShapeStaysInsideItsBounds) {
  // Widths on and off multiples of 8, odd heights, rectangles touching the
  // surface's last row and column: nothing outside the rectangle changes.
  const VelmorRect rects[] = {{0, 0, 48, 30}, {16, 18, 64, 48}, {3, 5, 60, 47}, {1, 1, 9, 8},
                              {56, 40, 64, 48}, {0, 0, 64, 48}};
  const auto picture = Uniform(160, 90, 200);
  for (const VelmorRect& r : rects) {
    VELMOR_PICTURE slot = apiCreateVideoPictureObj();
    Canvas canvas(64, 48);
    VelmorSurface s = canvas.Surface();
    apiVideoPicturePushData(slot, picture.data(), 160, 90);
    ASSERT_EQ(apiVideoPictureShow(slot, &s, &r), 1);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (inside) {
          EXPECT_NE(canvas.At(x, y), 0xdeadbeefu) << r.left << "," << r.top << " at " << x << "," << y;
        } else {
          EXPECT_EQ(canvas.At(x, y), 0xdeadbeefu) << r.left << "," << r.top << " at " << x << "," << y;
        }
      }
    apiReleaseVideoPictureObj(&slot);
  }
}

// BT.601 studio-range I420 to 0xFFRRGGBB, the conversion panes expect.
uint32_t ExpectedRgb32(int y, int u, int v) {
  const double c = 1.164 * (y - 16), d = u - 128, e = v - 128;
  auto clamp = [](double x) { return uint32_t(std::clamp(std::lround(x), 0L, 255L)); };
  return 0xff000000u | clamp(c + 1.596 * e) << 16 | clamp(c - 0.392 * d - 0.813 * e) << 8 |
         clamp(c + 2.017 * d);
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
  return true;
}

TEST(PictureSlot, EveryPixelOfOddShapesGetsItsOwnColour) {
  // Widths around the converter's 16-pixel blocks and odd heights: the right
  // edge and the last row are converted apart from the rest, so a wrong
  // plane offset there shows as a wrong colour.  Same-size pictures carry a
  // pattern whose chroma differs per 2x2 block; scaled ones one strong colour.
  struct Case { int picW, picH; VelmorRect rect; };
  const Case cases[] = {
      {17, 9, {5, 3, 22, 12}},   {15, 1, {0, 0, 15, 1}},    {33, 2, {1, 1, 34, 3}},
      {16, 16, {40, 24, 56, 40}}, {1, 1, {63, 47, 64, 48}}, {7, 31, {2, 2, 9, 33}},
      {160, 90, {3, 5, 60, 47}},  {160, 90, {10, 9, 27, 10}}, {20, 12, {0, 0, 64, 47}},
  };
  for (const Case& c : cases) {
    const int w = c.picW, h = c.picH, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const bool scaled = w != c.rect.right - c.rect.left || h != c.rect.bottom - c.rect.top;
    std::vector<uint8_t> picture(videolib::Picture::SizeFor(w, h));
    uint8_t* py = picture.data();
    uint8_t* pu = py + size_t(w) * h;
    uint8_t* pv = pu + size_t(cw) * ch;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) py[y * w + x] = scaled ? 81 : uint8_t(16 + (x * 7 + y * 13) % 220);
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        pu[y * cw + x] = scaled ? 90 : uint8_t(16 + (x * 29 + y * 11) % 224);
        pv[y * cw + x] = scaled ? 240 : uint8_t(16 + (x * 17 + y * 23) % 224);
      }
    VELMOR_PICTURE slot = apiCreateVideoPictureObj();
    Canvas canvas(64, 48);
    VelmorSurface s = canvas.Surface();
    ASSERT_EQ(apiVideoPicturePushData(slot, picture.data(), w, h), 1);
    ASSERT_EQ(apiVideoPictureShow(slot, &s, &c.rect), 1);
    int wrong = 0;
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
        if (!inside) {
          wrong += canvas.At(x, y) != 0xdeadbeefu;
          continue;
        }
        const int sx = scaled ? 0 : x - c.rect.left, sy = scaled ? 0 : y - c.rect.top;
        const uint32_t want = ExpectedRgb32(py[sy * w + sx], pu[sy / 2 * cw + sx / 2], pv[sy / 2 * cw + sx / 2]);
        if (!Near(canvas.At(x, y), want, 4)) {
          ADD_FAILURE() << w << "x" << h << " into " << c.rect.left << "," << c.rect.top << " at " << x << ","
                        << y << ": " << std::hex << canvas.At(x, y) << " want " << want;
          if (++wrong > 5) break;
        }
      }
    EXPECT_EQ(wrong, 0) << w << "x" << h << " into " << c.rect.left << "," << c.rect.top;
    apiReleaseVideoPictureObj(&slot);
  }
}

TEST(PictureSlot, RectanglesReachingOutsideAreClippedNotSqueezed) {
  struct Case { VelmorRect rect; bool drawn; };
  const Case cases[] = {
      {{-8, -8, 24, 24}, true},   // top-left overhang
      {{20, 20, 60, 60}, true},   // bottom-right overhang
      {{40, 0, 80, 10}, false},   // fully outside
      {{5, 5, 5, 9}, false},      // empty
  };
  const auto black = Uniform(32, 32, 16);
  for (const Case& c : cases) {
    VELMOR_PICTURE slot = apiCreateVideoPictureObj();
    Canvas canvas(32, 32);
    VelmorSurface s = canvas.Surface();
    apiVideoPicturePushData(slot, black.data(), 32, 32);
    EXPECT_EQ(apiVideoPictureShow(slot, &s, &c.rect), c.drawn ? 1 : 0);
    if (c.drawn) {
      const int x = std::max(c.rect.left, 0), y = std::max(c.rect.top, 0);
      EXPECT_LE(canvas.At(x, y) & 0xff, 0x10u);
      // The first row and column of the surface outside the rectangle stay untouched.
      if (c.rect.left > 0) {
        EXPECT_EQ(canvas.At(c.rect.left - 1, y), 0xdeadbeefu);
      }
    }
    apiReleaseVideoPictureObj(&slot);
  }
}

TEST(PictureSlot, ShowWithGivenPixelsLeavesTheKeptPictureAlone) {
  VELMOR_PICTURE slot = apiCreateVideoPictureObj();
  Canvas canvas(8, 8);
  VelmorSurface s = canvas.Surface();
  VelmorRect r{0, 0, 8, 8};
  const auto white = Uniform(8, 8, 235);
  EXPECT_EQ(apiVideoPictureShow(slot, &s, &r, white.data(), 8, 8), 1);
  EXPECT_GE(canvas.At(3, 3) & 0xff, 0xf0u);
  EXPECT_EQ(apiVideoPictureHasNew(slot), 0);
  EXPECT_EQ(apiVideoPictureShow(slot, &s, &r, nullptr, 8, 8), 0);
  apiReleaseVideoPictureObj(&slot);
}

// A grey ramp across the picture: luma 20 + 3 per column, so the blue of a
// painted pixel tells which column it came from.
std::vector<uint8_t> ColumnRamp(int w, int h) {
  std::vector<uint8_t> p(videolib::Picture::SizeFor(w, h), 128);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = uint8_t(20 + 3 * x);
  return p;
}

// Reads columns back from blue: the picture painted at its own size gives
// each column's blue, so the converter's rounding does not count.
class ColumnReader {
 public:
  explicit ColumnReader(VELMOR_PICTURE slot, int w, int h) : blues_(w) {
    Canvas same(w, h);
    VelmorSurface s = same.Surface();
    const VelmorRect all{0, 0, w, h};
    EXPECT_EQ(apiVideoPictureShow(slot, &s, &all), 1);
    for (int x = 0; x < w; ++x) blues_[x] = int(same.At(x, h / 2) & 0xff);
  }
  // The column whose blue is nearest, between two columns by proportion.
  double ColumnOf(uint32_t rgb) const {
    const int blue = int(rgb & 0xff);
    for (size_t x = 0; x + 1 < blues_.size(); ++x)
      if (blue >= blues_[x] && blue <= blues_[x + 1])
        return blues_[x + 1] == blues_[x] ? x + 0.5 : x + double(blue - blues_[x]) / (blues_[x + 1] - blues_[x]);
    return blue < blues_.front() ? 0 : double(blues_.size() - 1);
  }

 private:
  std::vector<int> blues_;
};

TEST(PictureSlot, APartIsEnlargedOntoTheRectangleAndClippedToIt) {
  constexpr int kW = 64, kH = 48;
  constexpr int U = VELMOR_PART_UNITS;
  const auto ramp = ColumnRamp(kW, kH);
  // Parts whose edges fall between pixels and on odd ones: the cut around
  // them overhangs the rectangle, and only the rectangle may change.
  const VelmorRect parts[] = {{U * 3 / 10, U / 4, U * 11 / 20, U / 2},
                              {U * 7 / 64, U * 5 / 48, U * 7 / 64 + U / 8, U * 5 / 48 + U / 8},
                              {U - U / 16, U - U / 16, U, U},
                              {0, 0, U / 2, U / 2}};
  const VelmorRect rect{8, 6, 72, 54};
  for (const VelmorRect& part : parts) {
    SCOPED_TRACE(testing::Message() << part.left << "," << part.top << " " << part.right << "," << part.bottom);
    VELMOR_PICTURE slot = apiCreateVideoPictureObj();
    Canvas canvas(80, 60);
    VelmorSurface s = canvas.Surface();
    ASSERT_EQ(apiVideoPicturePushData(slot, ramp.data(), kW, kH), 1);
    const ColumnReader reader(slot, kW, kH);
    ASSERT_EQ(apiVideoPictureShowPart(slot, &s, &rect, &part), 1);
    const double from = double(part.left) * kW / U, span = double(part.right - part.left) * kW / U;
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        if (!inside) {
          ASSERT_EQ(canvas.At(x, y), 0xdeadbeefu) << x << "," << y;
          continue;
        }
        // The picture column under this pixel's centre; the scaler's fast
        // filter is off by up to a picture pixel.
        const double column = std::clamp(from + (x - rect.left + 0.5) * span / (rect.right - rect.left) - 0.5,
                                         0.0, kW - 1.0);
        ASSERT_NEAR(reader.ColumnOf(canvas.At(x, y)), column, 1.0) << x << "," << y;
      }
    apiReleaseVideoPictureObj(&slot);
  }
}

TEST(PictureSlot, TheWholePartPaintsTheWholePictureAndBadPartsPaintNothing) {
  constexpr int U = VELMOR_PART_UNITS;
  const auto ramp = ColumnRamp(64, 48);
  VELMOR_PICTURE slot = apiCreateVideoPictureObj();
  ASSERT_EQ(apiVideoPicturePushData(slot, ramp.data(), 64, 48), 1);
  const VelmorRect rect{0, 0, 100, 70};
  Canvas plain(100, 70), whole(100, 70);
  VelmorSurface ps = plain.Surface(), ws = whole.Surface();
  const VelmorRect all{0, 0, U, U};
  ASSERT_EQ(apiVideoPictureShow(slot, &ps, &rect), 1);
  ASSERT_EQ(apiVideoPictureShowPart(slot, &ws, &rect, &all), 1);
  // The same picture; only the enlarging filter differs (exact for a part).
  for (size_t i = 0; i < plain.pixels.size(); ++i)
    ASSERT_TRUE(Near(plain.pixels[i], whole.pixels[i], 8)) << i << ": " << std::hex << plain.pixels[i] << " "
                                                           << whole.pixels[i];

  const VelmorRect bad[] = {
      {U / 4, U / 4, U / 4, U / 2},           // empty
      {U / 2, 0, U + 1, U},                   // past the right edge
      {-1, 0, U / 2, U / 2},                  // before the left edge
      {0, 0, U / 16 - 1, U / 2},              // narrower than a sixteenth
  };
  for (const VelmorRect& part : bad) {
    Canvas canvas(100, 70);
    VelmorSurface s = canvas.Surface();
    EXPECT_EQ(apiVideoPictureShowPart(slot, &s, &rect, &part), 0) << part.left << "," << part.right;
    EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), 0xdeadbeefu), 100 * 70);
  }
  apiReleaseVideoPictureObj(&slot);
}

TEST(PictureSlot, RejectsNonsenseSizesAndNullObjects) {
  VELMOR_PICTURE slot = apiCreateVideoPictureObj();
  const auto p = Uniform(4, 4, 100);
  EXPECT_EQ(apiVideoPicturePushData(slot, p.data(), 0, 4), 0);
  EXPECT_EQ(apiVideoPicturePushData(slot, p.data(), 4, -1), 0);
  EXPECT_EQ(apiVideoPicturePushData(slot, nullptr, 4, 4), 0);
  EXPECT_EQ(apiVideoPicturePushData(nullptr, p.data(), 4, 4), 0);
  VELMOR_PICTURE none = nullptr;
  apiReleaseVideoPictureObj(&none);
  apiReleaseVideoPictureObj(nullptr);
  apiReleaseVideoPictureObj(&slot);
}

}  // namespace

namespace {

// The decoder's picture pool reuses a spare picture, and after a burst of
// pictures in flight (a busy screen holding many) keeps only a couple of
// spares: without the bound each camera kept its highest count for ever.
TEST(PicturePool, ReusesSparesAndGivesBackWhatABurstTook) {
  videolib::PicturePool pool;
  std::vector<videolib::PicturePtr> burst;
  for (int i = 0; i < 10; ++i) burst.push_back(pool.Take(1280, 720));
  EXPECT_EQ(pool.Held(), 10u);
  const uint8_t* first = burst[0]->data.data();
  burst.clear();  // the screen caught up
  videolib::PicturePtr next = pool.Take(1280, 720);
  EXPECT_EQ(next->data.data(), first) << "a spare picture was not reused";
  EXPECT_EQ(pool.Held(), 1 + videolib::PicturePool::kSpares);
  // A new size lets every spare of the old one go.
  next.reset();
  videolib::PicturePtr small = pool.Take(640, 360);
  EXPECT_EQ(pool.Held(), 1u);
  EXPECT_EQ(small->width, 640);
}

// A steady stream needs two pictures (one shown, one decoded into); a third
// that one slow moment called for must not stay for the life of the camera.
TEST(PicturePool, LetsGoOfASpareTheSteadyStreamNoLongerTakes) {
  videolib::PicturePool pool;
  videolib::PicturePtr shown = pool.Take(1280, 720), drawing = pool.Take(1280, 720);
  videolib::PicturePtr decoding = pool.Take(1280, 720);  // the slow moment
  drawing.reset();
  std::set<const uint8_t*> used;
  for (uint64_t i = 0; i <= videolib::PicturePool::kIdleTakes + 1; ++i) {
    shown = std::move(decoding);
    decoding = pool.Take(1280, 720);
    used.insert(decoding->data.data());
  }
  EXPECT_EQ(used.size(), 2u) << "the steady stream did not go round the same pictures";
  EXPECT_EQ(pool.Held(), 2u);
}

// Pictures small and large come from different places; either way the
// decoder may write every byte in place on its SIMD alignment, and a picture
// let go is freed by the place that made it.
TEST(PicturePool, PicturesOfEverySizeAreAlignedWholeAndFreedCleanly) {
  const struct { int width, height; } sizes[] = {{2, 2}, {160, 90}, {208, 208}, {210, 210}, {641, 359}, {1280, 720}};
  for (const auto& size : sizes) {
    videolib::PicturePool pool;
    videolib::PicturePtr picture = pool.Take(size.width, size.height);
    const size_t bytes = picture->data.size();
    ASSERT_GE(bytes, videolib::Picture::SizeFor(size.width, size.height) + videolib::Picture::kPadding);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(picture->data.data()) % 64, 0u) << size.width << "x" << size.height;
    EXPECT_EQ(std::count(picture->data.begin(), picture->data.end(), 0), std::ptrdiff_t(bytes));
    std::memset(picture->data.data(), 0x5a, bytes);
    picture.reset();
    // A new size lets the old spare go, through the place that made it.
    EXPECT_EQ(pool.Take(size.width + 2, size.height)->width, size.width + 2);
  }
}

}  // namespace
