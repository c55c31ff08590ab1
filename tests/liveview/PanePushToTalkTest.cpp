// The speak button's and the talk key's gestures: what each press and
// release asks of the worker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liveview/PanePushToTalk.h"

namespace {

using Action = PanePushToTalk::Action;

// One input to PanePushToTalk and the Action it must return for it.
struct Step {
  char what;      // 'P' button press, 'R' button release, 'K' key press, 'U' key release
  // Only button presses and releases are given the time; the key calls take none. A release 150 ms
  // after a press latches the talk, while one 1500 ms after stops it.
  int64_t atMs;
  // Only presses are given it. Releases decide from what the object kept from the press before.
  bool speaking;  // the camera's state at a press
  Action expected;
};

TEST(PanePushToTalk, GesturesTalkWhileHeldAndClicksToggle) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"button held talks until released",
       {{'P', 0, false, Action::StartHeld}, {'R', 1500, false, Action::Stop}}},
      {"a click still toggles talk on",
       {{'P', 0, false, Action::StartHeld}, {'R', 150, false, Action::Latch}}},
      {"a press while talking turns it off on release",
       {{'P', 0, true, Action::None}, {'R', 100, true, Action::Stop}}},
      {"the key talks only while held",
       {{'K', 0, false, Action::StartHeld}, {'U', 100, false, Action::Stop}}},
      {"the key does not stop a latched talk",
       {{'K', 0, true, Action::None}, {'U', 2000, true, Action::None}}},
      {"key repeats while held are ignored",
       {{'K', 0, false, Action::StartHeld}, {'K', 30, true, Action::None}, {'U', 900, true, Action::Stop}}},
      {"the button over a held key stops both",
       {{'K', 0, false, Action::StartHeld}, {'P', 200, true, Action::None}, {'R', 300, true, Action::Stop},
        {'U', 400, false, Action::None}}},
      {"a release without a press does nothing", {{'R', 0, false, Action::None}, {'U', 0, false, Action::None}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, because a step's result depends on the presses before it; with
    // no press, a release returns None.
    PanePushToTalk talk;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      Action got = Action::None;
      // Any other letter leaves got as None.
      switch (s.what) {
        case 'P': got = talk.ButtonPressed(s.speaking, s.atMs); break;
        case 'R': got = talk.ButtonReleased(s.atMs); break;
        case 'K': got = talk.KeyPressed(s.speaking); break;
        case 'U': got = talk.KeyReleased(); break;
      }
      // The message carries the step's index, and SCOPED_TRACE adds the case name to any failure.
      EXPECT_EQ(int(got), int(s.expected)) << "step " << i;
    }
  }
}

}  // namespace
