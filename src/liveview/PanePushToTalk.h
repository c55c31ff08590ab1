#pragma once
// The speak button's and the talk key's gestures on one pane.  Holding the
// button talks while held; a click (released within kClickMs) still toggles
// talking on, and a press while talking turns it off, as the button always
// did.  The key (Space) only ever talks while held: what it did not start it
// does not stop.
//
// A hold starts as "held" talk (the pane's listening to the camera is muted
// meanwhile, and comes back on release); a click turns into the latched
// talk of the old button, which also stops listening.
//
// Threads: none; the pane calls it on the user-interface thread.  Times are
// monotonic milliseconds passed in.
#include <cstdint>

class PanePushToTalk {
 public:
  static constexpr int64_t kClickMs = 400;

  enum class Action {
    None,
    StartHeld,  // talk while held; listening muted, not stopped
    Latch,      // a click: keep talking as the old toggle did
    Stop,
  };

  Action ButtonPressed(bool speaking, int64_t nowMs);
  Action ButtonReleased(int64_t nowMs);
  Action KeyPressed(bool speaking);
  Action KeyReleased();

 private:
  bool buttonHeld_ = false;      // the button's press started talk
  bool buttonStops_ = false;     // the button was pressed while talking
  int64_t pressedAtMs_ = 0;
  bool keyHeld_ = false;         // the key's press started talk
};
