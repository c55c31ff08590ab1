#pragma once
// Process-wide state that start-up establishes: identity, folders, the
// user-interface language flag, the signed-in account's name and state, and
// the application settings.  Who calls AppState(): the windows (liveview,
// home, settings, appsettings, signin) and the application; below them only
// platform, whose language choice sets chineseUi (so it sits in util, below
// platform).  store reads and writes the settings through a ProcessState it
// is handed (store/AppStore.h); cloud, camera, link, videolib, strings and
// controls never touch it.  The services
// the windows use are not here: the application hands them down
// (camera/Services.h).
//
// Threads: any thread may read or write.  Integers are atomics; texts are
// guarded each by its own lock and handed out as copies.
#include <atomic>
#include <mutex>
#include <string>

inline constexpr char appName[] = "Ravik";

// loginState values.  At start-up anything but LoginLeave and LoginSignedIn
// counts as undecided.
enum LoginState {
  LoginLeave = 0,      // the user chose to leave: the process ends
  LoginUndecided = 1,  // set when a login dialog is constructed
  LoginSignedIn = 2,
  LoginRequesting = 3  // a sign-in request of the login dialog is running
};

class GuardedText {
 public:
  std::string Get() const {
    std::lock_guard<std::mutex> guard(lock_);
    return value_;
  }
  void Set(std::string value) {
    std::lock_guard<std::mutex> guard(lock_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex lock_;  // guards value_
  std::string value_;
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

// The one instance of the process.
ProcessState& AppState();
