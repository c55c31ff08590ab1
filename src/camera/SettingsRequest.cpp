/*
 * Sends the GetSettings request under the Loading notice, but only when the camera is connected
 * and holds a live handle.
 */
#include "camera/SettingsRequest.h"

#include "camera/CMyCamera.h"
#include "util/Hud.h"

bool CanRequestSettingsWindow(const CMyCamera& camera) {
  return camera.connected.load() != 0 && camera.cameraHandle.load() != nullptr;
}

bool RequestSettingsWindow(CMyCamera& camera) {
  if (!CanRequestSettingsWindow(camera)) return false;
  ShowHudLoading();
  camera.SendGetSettingsReq();
  return true;
}
