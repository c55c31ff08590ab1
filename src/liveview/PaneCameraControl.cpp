// The pane's side of an ONVIF camera's controls: which control belongs to
// the camera it shows, and the hold from the pad or the camera keys.
#include <optional>

#include "camera/CMyCamera.h"
#include "liveview/CVideoWnd.h"
#include "liveview/CameraControlText.h"
#include "onvifcam/MoveDirections.h"

namespace {
// A copy of what the control lookup needs, taken under the lock so that the lookup itself runs
// without holding cameraUse_.
struct OnvifTarget {
  std::string uid;
  onvifcam::CameraAddress address;
};
}  // namespace

onvifcam::CameraControl* CVideoWnd::OnvifControl() {
  if (!controls_) return nullptr;
  std::optional<OnvifTarget> target;
  {
    std::shared_lock<std::shared_mutex> inUse(cameraUse_);
    const CMyCamera* camera = camera_;
    // Only a local camera with a non-empty device URL gets a control. Its address pairs that URL
    // with the local user and the connect password.
    if (camera && camera->IsLocal() && !camera->local->deviceUrl.empty())
      target = OnvifTarget{camera->uid, {camera->local->deviceUrl, {camera->local->user, camera->ConnectPassword()}}};
  }
  if (!target) return nullptr;
  onvifcam::CameraControl* control = controls_->For(target->uid, target->address);
  // Every lookup installs the hook again, so move failures on this control are reported through
  // ShowCameraControlFailure.
  if (control)
    control->SetFailureHook([](const onvif::CallResult& result) { ShowCameraControlFailure("move", result); });
  return control;
}

bool CVideoWnd::StartCameraMove(int direction) {
  // direction must be a MoveDirection value from 0 through kZoomOut.
  if (direction < 0 || direction > static_cast<int>(onvifcam::MoveDirection::kZoomOut)) return false;
  onvifcam::CameraControl* control = OnvifControl();
  if (!control) return false;
  // A control whose capabilities are already learnt and lack PTZ is refused, while one not yet
  // learnt is still tried.
  if (control->learnState() == onvifcam::LearnState::kLearnt && !control->HasPtz()) return false;
  {
    std::shared_lock<std::shared_mutex> inUse(cameraUse_);
    // The uid is remembered so the stop reaches the same camera's control even if the pane shows
    // another camera by then.
    if (const CMyCamera* camera = camera_) movingUid_ = camera->uid;
  }
  control->StartMove(onvifcam::VelocityFor(static_cast<onvifcam::MoveDirection>(direction)));
  return true;
}

void CVideoWnd::StopCameraMove() {
  if (movingUid_.empty()) return;
  // movingUid_ is cleared before the lookup, so a second stop does nothing.
  const std::string uid = std::exchange(movingUid_, {});
  if (!controls_) return;
  if (onvifcam::CameraControl* control = controls_->Find(uid)) control->StopMove();
}
