// Motion found in pictures: what moves starts an event and its end follows a
// quiet spell; sensor noise and a change of light never start one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "events/MotionDetector.h"

namespace {

using events::MotionChange;
using events::MotionDetector;

constexpr int kWidth = 320, kHeight = 180;

// A grey test picture: a gradient, the given brightness offset, noise of
// `noise` levels either way, and optionally a dark square at (x, y).
struct Scene {
  int brightness = 0;
  int noise = 0;
  int squareX = -1;  // none
  int squareY = 40;
  int squareSize = 40;
};

std::vector<uint8_t> Picture(const Scene& scene, std::mt19937& random) {
  std::vector<uint8_t> luma(kWidth * kHeight);
  std::uniform_int_distribution<int> noise(-scene.noise, scene.noise);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      int value = 60 + x / 4 + y / 4 + scene.brightness + (scene.noise ? noise(random) : 0);
      if (scene.squareX >= 0 && x >= scene.squareX && x < scene.squareX + scene.squareSize && y >= scene.squareY &&
          y < scene.squareY + scene.squareSize)
        value = 230;
      luma[y * kWidth + x] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
  return luma;
}

struct FeedResult {
  int starts = 0;
  int ends = 0;
  int64_t firstStartMs = -1;
};

// Feeds `pictures` pictures at 25 a second; `scene(i)` gives picture i.
template <typename SceneAt>
FeedResult Feed(MotionDetector& detector, int pictures, SceneAt scene, int64_t startMs = 0) {
  std::mt19937 random(7);
  FeedResult run;
  for (int i = 0; i < pictures; ++i) {
    const auto luma = Picture(scene(i), random);
    const int64_t now = startMs + i * 40;
    switch (detector.Feed(luma.data(), kWidth, kHeight, kWidth, now)) {
      case MotionChange::kStarted:
        if (run.firstStartMs < 0) run.firstStartMs = now;
        ++run.starts;
        break;
      case MotionChange::kEnded:
        ++run.ends;
        break;
      case MotionChange::kNone:
        break;
    }
  }
  return run;
}

TEST(MotionDetector, NothingFromNoiseOrLight) {
  struct Case {
    const char* what;
    int sensitivity;
    Scene (*scene)(int);
  };
  const Case cases[] = {
      {"a still picture", 100, [](int) { return Scene{}; }},
      {"sensor noise of 10 levels", 100, [](int) { return Scene{.noise = 10}; }},
      {"light fading up by 40 levels over 10 s", 80, [](int i) { return Scene{.brightness = i / 6, .noise = 4}; }},
      {"exposure jumping by 40 levels", 80, [](int i) { return Scene{.brightness = (i / 25) % 2 ? 40 : 0}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionDetector detector(c.sensitivity);
    EXPECT_EQ(Feed(detector, 250, c.scene).starts, 0);
  }
}

TEST(MotionDetector, SomethingMovingStartsOneEventThatEndsWhenItStops) {
  MotionDetector detector(50);
  // Still for 2 s, a square crossing for 4 s, then still for 10 s.
  const auto scene = [](int i) {
    if (i < 50) return Scene{.noise = 4};
    if (i < 150) return Scene{.noise = 4, .squareX = (i - 50) * 2};
    return Scene{.noise = 4, .squareX = 200};
  };
  const FeedResult run = Feed(detector, 400, scene);
  EXPECT_EQ(run.starts, 1);
  EXPECT_EQ(run.ends, 1);
  EXPECT_GE(run.firstStartMs, 2000);
  EXPECT_LE(run.firstStartMs, 2000 + 600) << "found within a few analysed pictures";
  EXPECT_FALSE(detector.InMotion());
}

TEST(MotionDetector, SensitivityDecidesWhatIsSmallEnoughToIgnore) {
  const auto smallSquare = [](int i) { return Scene{.squareX = (i * 3) % 300, .squareSize = 8}; };
  MotionDetector keen(100), dull(1);
  EXPECT_EQ(Feed(keen, 100, smallSquare).starts, 1);
  EXPECT_EQ(Feed(dull, 100, smallSquare).starts, 0);
}

TEST(MotionDetector, HostileSizesAndTimesAreHarmless) {
  MotionDetector detector;
  std::vector<uint8_t> tiny(4 * 4, 128);
  EXPECT_EQ(detector.Feed(tiny.data(), 4, 4, 4, 0), MotionChange::kNone);
  EXPECT_EQ(detector.Feed(nullptr, kWidth, kHeight, kWidth, 40), MotionChange::kNone);
  std::vector<uint8_t> picture(kWidth * kHeight, 100);
  EXPECT_EQ(detector.Feed(picture.data(), kWidth, kHeight, kWidth / 2, 80), MotionChange::kNone) << "stride too small";
  // Motion, then the clock goes back a day: the quiet spell counts from there.
  const auto moving = [](int i) { return Scene{.squareX = (i * 4) % 280}; };
  ASSERT_EQ(Feed(detector, 50, moving, 100'000).starts, 1);
  const FeedResult after = Feed(detector, 200, [](int) { return Scene{}; }, 100'000 - 86'400'000);
  EXPECT_EQ(after.ends, 1);
}

}  // namespace
