/*
 * Keeps local cameras' passwords in a secret store under a key built from the uid. They go in
 * before the rows are written, are read back into listed cameras, and are removed with the camera.
 * Every function does nothing when no store is given.
 */
#include "home/LocalCameraSecrets.h"

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "platform/SecretStore.h"
#include "util/Log.h"

std::string LocalCameraSecretKey(const std::string& uid) { return "camera:" + uid; }

void MovePasswordToSecretStore(SecretStore* secrets, LocalCameraRecord& record) {
  if (!secrets) return;
  const std::string key = LocalCameraSecretKey(record.uid);
  // An empty password clears any earlier store entry, so a camera edited to have none does not
  // keep the old one.
  if (record.password.empty()) {
    secrets->Remove(key);
  } else if (secrets->Write(key, record.password)) {
    record.password.clear();
  } else {
    WriteLog("Local camera %s: the secret store did not take its password; Camera.db keeps it scrambled",
             record.uid.c_str());
  }
}

void RestoreLocalCameraPasswords(SecretStore* secrets, CCameraList& list) {
  if (!secrets) return;
  list.ForEach([&](CMyCamera& camera) {
    // Each refill of the list would ask the store again for what it already gave.
    if (camera.IsLocal() && camera.devicePass.empty() && !camera.inPane.load() && !camera.HasStoredSecret()) {
      if (std::optional<std::string> password = secrets->Read(LocalCameraSecretKey(camera.uid)))
        camera.SetStoredSecret(*password);
    }
    return true;
  });
}

void ForgetLocalCameraPassword(SecretStore* secrets, const std::string& uid) {
  if (secrets) secrets->Remove(LocalCameraSecretKey(uid));
}
