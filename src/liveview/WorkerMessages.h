#pragma once
// Thread messages of the grid worker.  lParam carries a camera's identity
// (CCameraList::IdentityOf, never its address) or a CVideoWnd* as the message
// says; the worker looks both up (the camera list, the grid's 32 panes) and never
// follows one that is gone.
enum GridWorkerMessage : unsigned int {
  WM_GRID_QUIT = 0x800,            // end the thread
  WM_GRID_OPEN_CLOSE = 0x801,      // wParam: OpenCloseAction, lParam: camera
  WM_GRID_OPEN_IN_PANE = 0x802,    // wParam: pane index, lParam: camera (sign-in reopening)
  WM_GRID_SELECT = 0x803,          // wParam 1: lParam camera; wParam 0: lParam pane
  WM_GRID_MOUSE_MOVE = 0x804,      // wParam: pane index, lParam: pane
  WM_GRID_MOVE = 0x805,            // wParam: 0 up, 1 left, 2 down, 3 right
  WM_GRID_START_POLL = 0x806,      // start the reconnection poll unless it runs
  WM_GRID_SWITCH_ACCOUNT = 0x807,
  WM_GRID_LAYOUT = 0x809,          // wParam: 1, 4, 6, 9 or 16
  WM_GRID_SETTINGS_WINDOW = 0x80B, // lParam: pane
  WM_GRID_CAPTURE_ALL = 0x80C,     // lParam must be 0
  WM_GRID_RECORD_ALL = 0x80D,      // wParam 1 start / 0 stop; lParam 1: stop silently
  WM_GRID_UPDATE_CHECK = 0x80E,    // wParam 1 automatic / 0 manual
  WM_GRID_SPEAKER_FAILED = 0x80F,  // lParam: pane
  WM_GRID_MIC_FAILED = 0x810,      // lParam: pane
  WM_GRID_SPEAK = 0x811,           // wParam kSpeak*, lParam: camera
  WM_GRID_LISTEN = 0x812,          // wParam 1 start / 0 stop, lParam: camera
  // Ravik's own: the user-interface thread's answer to an account switch,
  // wParam the loginState the login dialog left.
  WM_GRID_ACCOUNT_SWITCHED = 0x813,
  // Ravik's own: one tick of the reconnection poll, from the user-interface
  // thread's one-second timer (the poll's stops wait for camera threads).
  WM_GRID_POLL_TICK = 0x814,
  // Ravik's own: a pane's capture and record buttons.  The snapshot writes a
  // file and a start opens one, so they run here, not on the user-interface
  // thread; only the pane showing the camera at that time acts.
  WM_GRID_PANE_CAPTURE = 0x815,    // lParam: camera
  WM_GRID_PANE_RECORD = 0x816,     // wParam 1 start / 0 stop, lParam: camera
  // Ravik's own: the grid's automatic stream quality looks at every pane now
  // (zoom, un-zoom, a new layout) instead of at the next poll tick.
  WM_GRID_AUTO_QUALITY = 0x830,
  // Ravik's own: drag and drop.  A camera dropped on a pane opens there (the
  // pane's camera closes); a pane dropped on another exchanges their cameras.
  WM_GRID_DROP_CAMERA = 0x831,     // wParam: pane index, lParam: camera
  WM_GRID_SWAP_PANES = 0x832,      // wParam: dropped-on pane index, lParam: dragged pane index
};

// wParam of WM_GRID_SPEAK.  Start is the speak button's toggle: it also
// stops every pane's listening.  Held is push-to-talk: listening goes on, and
// the library mutes the talked-to camera's own sound until the stop.
enum SpeakMode : unsigned int { kSpeakStop = 0, kSpeakStart = 1, kSpeakHeld = 2 };

enum OpenCloseAction : int {
  ActionRemove = -1,    // the camera left the account's list
  ActionClose = 0,      // tree double click, pane close button, layout change
  ActionOpen = 1,       // tree double click
  ActionCloseAll = 2,   // home panel's stop-all
  ActionOpenKeep = 3,   // home panel's start-all: never replaces a camera
};
