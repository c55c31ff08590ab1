#pragma once
// What the grid asks of the windows around it (main frame, view, camera
// tree, login dialog, settings window, update check).  The main view
// installs them before the grid's worker receives messages; a hook left
// empty is skipped.  Every hook runs on the user-interface thread: the grid
// hands it over as a queued call and never waits for it.
#include <functional>
#include <string>

class CVideoWnd;

struct GridUiHooks {
  // The camera's tree item shows it closed.
  std::function<void(const std::string& uid)> markTreeItemClosed;
  // Account switch: hide the main window and refill the tree from the
  // (now empty) camera list; then run the login dialog modally and return
  // the loginState it left (the grid posts it back to the worker).
  std::function<void()> prepareLogin;
  std::function<int()> runLoginDialog;
  // Signed in again: refill the tree without reopening cameras and show the
  // main window maximised.
  std::function<void()> signedInAgain;
  std::function<void()> minimiseMainWindow;
  // The settings window for the pane's camera; the window calls
  // CVideoWndManager::SettingsWindowClosed(pane index) when it closes.
  std::function<void(CVideoWnd& pane)> openSettingsWindow;
  // The application update check; kind 1 automatic, 0 manual.
  std::function<void(int kind)> startUpdateCheck;
  // loginState 0 seen by the one-second timer: close the main window.
  std::function<void()> closeMainWindow;
};
