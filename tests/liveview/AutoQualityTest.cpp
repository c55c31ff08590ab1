// Automatic stream quality: which camera is asked for what, and the spacing
// between two switches of one camera, on an injected clock.
#include <gtest/gtest.h>

#include "liveview/AutoQuality.h"
#include "liveview/PaneRules.h"

namespace {

AutoQualityPane Connected(int layout, bool hasScreen, int streamIsHd) {
  AutoQualityPane p;
  p.layoutCount = layout;
  p.hasScreen = hasScreen;
  p.connected = true;
  p.modelIndex = 7;
  p.streamIsHd = streamIsHd;
  return p;
}

TEST(AutoQuality, WishFollowsLayoutAndZoomAndLeavesWhatItMustNotTouch) {
  struct Case {
    const char* name;
    AutoQualityPane pane;
    QualityWish expected;
  };
  auto with = [](AutoQualityPane p, auto change) {
    change(p);
    return p;
  };
  const AutoQualityPane grid16 = Connected(16, false, 1);
  const Case cases[] = {
      {"16 panes, HD stream", grid16, QualityWish::SD},
      {"4 panes, HD stream", Connected(4, false, 1), QualityWish::SD},
      {"6 panes, SD already", Connected(6, false, 0), QualityWish::Leave},
      {"zoomed in 16, SD stream", Connected(16, true, 0), QualityWish::HD},
      {"zoomed in 16, HD already", Connected(16, true, 1), QualityWish::Leave},
      {"one-pane layout, SD stream", Connected(1, false, 0), QualityWish::HD},
      {"model without the choice", with(grid16, [](auto& p) { p.modelIndex = kModelWithoutQuality; }), QualityWish::Leave},
      {"recording", with(grid16, [](auto& p) { p.recording = true; }), QualityWish::Leave},
      {"recording, back in HD after the grid's SD (a reconnect)",
       with(grid16, [](auto& p) { p.recording = true; p.askedSd = true; }), QualityWish::SD},
      {"recording, zoomed after the grid's SD",
       with(Connected(16, true, 0), [](auto& p) { p.recording = true; p.askedSd = true; }), QualityWish::Leave},
      {"pinned by the button", with(grid16, [](auto& p) { p.pinned = true; }), QualityWish::Leave},
      {"not connected", with(grid16, [](auto& p) { p.connected = false; }), QualityWish::Leave},
      {"stream not known yet", with(grid16, [](auto& p) { p.streamIsHd = -1; }), QualityWish::Leave},
      {"off, own SD to take back",
       with(Connected(16, false, 0), [](auto& p) { p.enabled = false; p.askedSd = true; }), QualityWish::HD},
      {"off, SD the grid did not ask for", with(Connected(16, false, 0), [](auto& p) { p.enabled = false; }),
       QualityWish::Leave},
      {"off, HD stream", with(grid16, [](auto& p) { p.enabled = false; }), QualityWish::Leave},
  };
  for (const Case& c : cases) EXPECT_EQ(AutoQualityWishFor(c.pane), c.expected) << c.name;
}

// One camera over time: each step is one look of the grid.
TEST(AutoQuality, AtMostOneSwitchPerCameraInTenSeconds) {
  struct Step {
    int64_t atMs;
    bool zoomed;
    int streamIsHd;
    QualityWish expected;
  };
  const Step steps[] = {
      {0, false, 1, QualityWish::SD},        // the 16-pane grid asks for SD
      {1000, false, 1, QualityWish::Leave},  // the stream has not changed yet: no second request
      {2000, false, 0, QualityWish::Leave},
      {3000, true, 0, QualityWish::Leave},   // zoomed 3 s later: waits for the spacing
      {9999, true, 0, QualityWish::Leave},
      {10000, true, 0, QualityWish::HD},     // then HD
      {10500, false, 1, QualityWish::Leave}, // un-zoomed at once: waits again
      {12000, true, 1, QualityWish::Leave},  // zoomed back before then: nothing left to do
      {19000, false, 1, QualityWish::Leave},
      {20000, false, 1, QualityWish::SD},
  };
  AutoQualityTracker tracker;
  for (const Step& s : steps)
    EXPECT_EQ(tracker.Look(42, Connected(16, s.zoomed, s.streamIsHd), s.atMs), s.expected) << "at " << s.atMs;
}

// All-day recording: a camera the grid had moved to SD reconnects and sends
// HD again; the grid asks for SD again once the spacing allows, and it stays.
TEST(AutoQuality, ARecordingCameraBackInHdAfterAnOutageIsAskedForSdAgain) {
  AutoQualityTracker tracker;
  AutoQualityPane p = Connected(16, false, 1);
  EXPECT_EQ(tracker.Look(7, p, 0), QualityWish::SD);
  p.recording = true;
  p.streamIsHd = 0;
  EXPECT_EQ(tracker.Look(7, p, 60000), QualityWish::Leave);
  p.streamIsHd = 1;  // the link came back with the camera's default
  EXPECT_EQ(tracker.Look(7, p, 61000), QualityWish::SD);
  EXPECT_EQ(tracker.Look(7, p, 62000), QualityWish::Leave) << "spacing";
  p.streamIsHd = 0;
  EXPECT_EQ(tracker.Look(7, p, 90000), QualityWish::Leave);
}

TEST(AutoQuality, TrackerKeepsCamerasApartAndForgetsClosedOnes) {
  AutoQualityTracker tracker;
  EXPECT_EQ(tracker.Look(1, Connected(16, false, 1), 0), QualityWish::SD);
  EXPECT_EQ(tracker.Look(2, Connected(16, false, 1), 100), QualityWish::SD) << "another camera has its own spacing";
  EXPECT_TRUE(tracker.AskedSd(1));
  tracker.KeepOnly({2});
  EXPECT_FALSE(tracker.AskedSd(1));
  // Camera 1 closed and opened again: a fresh camera, switched at once.
  EXPECT_EQ(tracker.Look(1, Connected(1, false, 0), 200), QualityWish::HD);
  EXPECT_EQ(tracker.Look(2, Connected(1, false, 0), 300), QualityWish::Leave);
}

TEST(AutoQuality, TurnedOffItTakesBackOnlyItsOwnSd) {
  AutoQualityTracker tracker;
  AutoQualityPane p = Connected(16, false, 1);
  EXPECT_EQ(tracker.Look(1, p, 0), QualityWish::SD);
  p.streamIsHd = 0;
  p.enabled = false;
  EXPECT_EQ(tracker.Look(1, p, 5000), QualityWish::Leave) << "spacing";
  EXPECT_EQ(tracker.Look(1, p, 10000), QualityWish::HD);
  EXPECT_FALSE(tracker.AskedSd(1));
  // The camera is SD again by someone else's doing: not the grid's to undo.
  EXPECT_EQ(tracker.Look(1, p, 30000), QualityWish::Leave);
}

}  // namespace
