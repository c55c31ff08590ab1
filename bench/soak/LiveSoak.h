#pragma once
// The long run of the real client: ravik on a private X server, signed in to
// a ravik-sim world of 16 cameras shown in the 16-pane layout, all-day
// recording on and listening on the first pane, while two random cameras
// become unreachable for 2-10 s every 20 s and a third one is slowed.  Prints
// the figures beside their targets as it goes and at the end.
//
// Threads: run on the main thread of ravik-soak.

struct LiveSoakOptions {
  int minutes = 30;
  int fps = 15;
};

// 0 when every target was met.
int RunLiveSoak(const LiveSoakOptions& options);
