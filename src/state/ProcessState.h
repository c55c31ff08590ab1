#pragma once
// The values start-up establishes for the whole process: folders, the
// user-interface language flag, the signed-in account's name and state, and
// the application settings.  The application owns the one instance and
// hands it down with the services (camera/Services.h) to the windows that
// read or change it (liveview, home, settings, appsettings, signin); store
// is handed it to load and save the settings (store/AppStore.h).  Nothing
// here knows any other layer, so every layer that is handed it can name it.
// Tests build their own.
//
// Threads: any thread may read or write.  Integers are atomics; texts are
// guarded each by its own lock and handed out as copies.
#include <atomic>

#include "state/GuardedText.h"

// loginState values.  At start-up anything but LoginLeave and LoginSignedIn
// counts as undecided.
enum LoginState {
  LoginLeave = 0,      // the user chose to leave: the process ends
  LoginUndecided = 1,  // set when a login dialog is constructed
  LoginSignedIn = 2,
  LoginRequesting = 3  // a sign-in request of the login dialog is running
};

struct ProcessState {
  // Folders; each ends with "/".
  GuardedText dataFolder;
  GuardedText resourceFolder;
  GuardedText programFolder;
  GuardedText installFolder;

  std::atomic<int> chineseUi{0};  // 1 when the Chinese table was chosen

  std::atomic<int> loginState{LoginUndecided};
  GuardedText loginUserName;  // the signed-in account's password is kept by SignedInAccount

  // Application settings (the appSetting row); start-up loads them, the
  // settings dialog changes them.
  std::atomic<int> autoHideTool{0};
  std::atomic<int> autoHideToolTime{5};  // minutes
  std::atomic<int> autoRecordVideo{0};
  GuardedText savePicPath;
  GuardedText saveVideoPath;

  // Ravik's own options (the ravikOption table), loaded with the settings.
  // 1: the grid asks cameras for SD in layouts of 4 or more panes and for HD
  // in the pane shown alone or zoomed.
  std::atomic<int> autoQuality{1};
};
