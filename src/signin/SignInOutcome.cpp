/*
 * Applies a successful sign-in reply to the database, the command channel and the camera list held
 * in Services. Both entry points start the firmware refresh and end in AddCameras; only the dialog
 * path first empties the pending-command and device tables and, when the stored account name
 * differs, wipes the previous account's userInfo and settings. Every service pointer but cameras
 * is checked for null and skipped; AddCameras dereferences cameras without a check.
 */
#include "signin/SignInOutcome.h"

#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "camera/LocalCameras.h"
#include "cloud/DeviceEntries.h"
#include "cloud/CloudTools.h"
#include "platform/Folders.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"

namespace {

size_t AddCameras(const Services& services, const Json::Value& reply,
                  const std::string& userName, EntryCheck check) {
  const std::vector<DeviceEntry> entries = AcceptedDeviceEntries(reply, check);
  AddCamerasFromDeviceEntries(entries, *services.cameras, services.database, userName, services.commands);
  // The account's local cameras come after the cloud's; the cloud's list knows nothing of them.
  AddStoredLocalCameras(services.database, userName, *services.cameras, services.commands);
  // The count covers only the accepted cloud entries; the stored local cameras added just above
  // are not included.
  return entries.size();
}

}  // namespace

void ResetAppSettingsToDefaults(ProcessState& state, CCameraDB* db) {
  const AppSettingValues defaults;
  state.autoHideTool = defaults.autoHideTool;
  state.autoHideToolTime = defaults.autoHideToolTime;
  state.autoRecordVideo = defaults.autoRecordVideo;
  // The folders come from the platform defaults, not from AppSettingValues.
  state.savePicPath.Set(GetDefaultPicFolder());
  state.saveVideoPath.Set(GetDefaultVideoFolder());
  if (db) {
    db->SaveAppSetting(state.autoHideTool, state.autoHideToolTime, state.autoRecordVideo,
                       state.savePicPath.Get(), state.saveVideoPath.Get());
  }
}

SignInChanges ApplyDialogSignIn(const Services& services, const Json::Value& reply,
                                const std::string& userName) {
  SignInChanges changes;
  if (services.cloud) services.cloud->StartFirmwareRefresh();
  // The command channel's own list of awaited answers goes with the table,
  // so a late answer for the previous account is dropped unread.
  if (services.commands) services.commands->ClearPendingCommands();
  if (CCameraDB* db = services.database) {
    db->ClearIOSendInfo();
    db->ClearDeviceInfo();
    std::string storedName;
    db->ReadUserInfo(&storedName, nullptr, nullptr, nullptr);
    // An empty stored name means no account was remembered, so a first sign-in is not reported as
    // an account change and keeps its settings.
    if (!storedName.empty() && storedName != userName) {
      changes.accountChanged = true;
      changes.previousUserName = storedName;
      db->ClearUserInfo();
      db->ClearAppSetting();
      ResetAppSettingsToDefaults(*services.state, db);
    }
  }
  changes.camerasAdded = AddCameras(services, reply, userName, EntryCheck::ListedModel);
  return changes;
}

size_t ApplyAutomaticSignIn(const Services& services, const Json::Value& reply,
                            const std::string& userName) {
  if (services.cloud) services.cloud->StartFirmwareRefresh();
  return AddCameras(services, reply, userName, EntryCheck::NonZeroType);
}
