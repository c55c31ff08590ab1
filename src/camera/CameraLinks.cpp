/*
 * Forwards each ICameraLinks request: attach, detach and the poll go to the CameraConnection
 * functions over cameraList, and the three pending-command calls go to the command channel, doing
 * nothing when it was built without one.
 */
#include "camera/CameraLinks.h"

#include "camera/CMyCamera.h"
#include "camera/CameraConnection.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"

void CameraLinks::Attach(ICameraPane& pane, CMyCamera& camera, bool keep) {
  AttachCamera(pane, camera, keep);
}

void CameraLinks::Detach(ICameraPane& pane, bool keep) { DetachCamera(pane, keep); }

void CameraLinks::RunReconnectPoll(const std::function<bool()>& keepRunning) {
  ReconnectPollTick(cameraList, keepRunning);
}

void CameraLinks::SweepPendingCommands() {
  if (commands_) commands_->SweepPendingCommands();
}

void CameraLinks::DropPendingCommands(CMyCamera& camera) {
  // Pending entries are dropped by the camera's uid, not by its address.
  if (commands_) commands_->DropPendingCommands(camera.uid);
}

void CameraLinks::ClearPendingCommands() {
  if (commands_) commands_->ClearPendingCommands();
}
