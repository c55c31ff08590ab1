#pragma once
// What a successful sign-in changes outside the windows: the firmware
// refresh, the pending commands and camera rows of the previous session, the
// application settings of a different account and the camera list.
//
// Threads: these run on the sign-in request thread.  They touch no window
// and no secret store; the remembered account is stored afterwards on the
// user-interface thread.
#include <json/json.h>

#include <string>

#include "camera/Services.h"

class CCameraDB;

struct SignInChanges {
  // The stored account was another one: its settings were reset.
  bool accountChanged = false;
  std::string previousUserName;
  size_t camerasAdded = 0;
};

// The login dialog's success: starts the firmware refresh, empties
// IOSendInfo and deviceInfo, resets userInfo and the application settings
// when the stored account differs from userName, and appends the reply's
// cameras of listed models to services' camera list (and deviceInfo).  The
// list is not emptied first.  A null database stores nothing.
SignInChanges ApplyDialogSignIn(const Services& services, const Json::Value& reply,
                                const std::string& userName);

// The automatic sign-in's success: starts the firmware refresh and merges
// the reply's cameras with a non-zero device type into services' camera list
// and deviceInfo, without emptying either first.
size_t ApplyAutomaticSignIn(const Services& services, const Json::Value& reply,
                            const std::string& userName);

// The application settings a new account starts with, in state and in the
// appSetting row (a null db stores nothing).
void ResetAppSettingsToDefaults(ProcessState& state, CCameraDB* db);
