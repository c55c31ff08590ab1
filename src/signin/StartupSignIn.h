#pragma once
// Signing in at start-up and again at account switch.
//
// Threads: every function here runs on the user-interface thread.  The
// automatic sign-in's completion routine runs on the request thread.
#include <json/json.h>

#include <string>

#include "camera/Services.h"

class QWidget;

// autoLoginResult values.
enum AutoLoginResult { AutoLoginSucceeded = 0, AutoLoginRunning = 1, AutoLoginFailed = 2 };

// Signs in with the given account and waits, running events (no window
// exists yet) and checking every 100 ms, until the reply has been handled or
// a quit request (loginState 0, set by a quit signal) ends the wait, which
// then counts as failed and the late reply changes nothing.  The request's
// own time limit bounds the wait.  On success the reply's cameras with a non-zero device type are
// in services' camera list and database, loginUserName holds the account
// name, services' account its password, and the firmware refresh runs.
// Needs services' account tool.
AutoLoginResult RunAutomaticSignIn(const Services& services, const std::string& userName,
                                   const std::string& password);

// Runs fresh login dialogs without an owner until one leaves loginState 2
// (true) or 0 (false).
bool RunLoginDialogLoop(const Services& services);

// The whole sign-in of start-up: the remembered account signs in
// automatically when both its flags are set and it has a name and a password;
// otherwise, or when that fails, the login dialog loop decides.  A quit
// request during the automatic sign-in ends start-up (false).  True leaves
// loginState 2.
bool SignInAtStartup(const Services& services);

// Account switch: one login dialog owned by the main window; the loginState
// it left (2 signed in, 0 quit, 1 put away).  Leaving (0) also removes the
// remembered password from the secret store.
int RunLoginDialog(const Services& services, QWidget* owner);
