#pragma once
// What the camera settings window needs from outside: the application's
// services, the newest published firmware, and how the camera list shows a
// new name.  The notices go through SettingsNotice.h, the one place where
// this folder reaches the process-wide HUD.
//
// Threads: copied on the user-interface thread; the functions are called there.
#include <functional>
#include <string>

#include "camera/Services.h"
#include "cloud/CloudTools.h"
#include "cloud/FirmwareInfo.h"

struct SettingsWindowEnv {
  Services services;
  // The newest firmware and release notes; empty: the cloud tools' copy
  // (none without them).
  std::function<FirmwareInfo()> firmwareInfo;
  // The camera list shows the new name of a renamed camera; empty: skipped.
  std::function<void(const std::string& oldName, const std::string& newName)> renameInList;

  FirmwareInfo Firmware() const {
    if (firmwareInfo) return firmwareInfo();
    return services.cloud ? services.cloud->Firmware() : FirmwareInfo();
  }
};
