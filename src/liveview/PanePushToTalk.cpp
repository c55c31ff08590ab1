/*
 * Turns the speak button's and talk key's presses and releases into talk actions. buttonHeld_,
 * buttonStops_ and keyHeld_ record which press started talk or owes the stop, so a release ends
 * only what its own gesture began.
 */
#include "liveview/PanePushToTalk.h"

using Action = PanePushToTalk::Action;

Action PanePushToTalk::ButtonPressed(bool speaking, int64_t nowMs) {
  // A press while talk runs, even talk the key holds, starts nothing: its release becomes the
  // stop.
  if (speaking || keyHeld_) {
    buttonStops_ = true;
    return Action::None;
  }
  buttonHeld_ = true;
  pressedAtMs_ = nowMs;
  return Action::StartHeld;
}

Action PanePushToTalk::ButtonReleased(int64_t nowMs) {
  if (buttonStops_) {
    buttonStops_ = false;
    keyHeld_ = false;  // the button ended what the key held
    return Action::Stop;
  }
  if (!buttonHeld_) return Action::None;
  buttonHeld_ = false;
  // Example: pressed at 1000 and released at 1300 is 300 ms, under 400, so Latch; released at 1500
  // gives Stop.
  return nowMs - pressedAtMs_ < kClickMs ? Action::Latch : Action::Stop;
}

Action PanePushToTalk::KeyPressed(bool speaking) {
  if (speaking || keyHeld_ || buttonHeld_) return Action::None;
  keyHeld_ = true;
  return Action::StartHeld;
}

Action PanePushToTalk::KeyReleased() {
  if (!keyHeld_) return Action::None;
  keyHeld_ = false;
  return Action::Stop;
}
