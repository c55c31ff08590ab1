// CVideoWndManager's automatic stream quality (AutoQuality.h).  Worker
// thread: the look runs at every poll tick and when the user-interface thread
// posts WM_GRID_AUTO_QUALITY after a zoom or a layout change.
#include <chrono>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/IoCtrlRequests.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"

namespace {
int64_t SteadyMs() {
  using namespace std::chrono;
  // A steady clock, so changes to the wall clock do not skew the auto-quality timings.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void CVideoWndManager::ApplyAutoQuality() {
  const int64_t now = SteadyMs();
  // The atomics are read once, so the whole pass sees one layout and one zoom.
  const int layout = layoutCount_;
  const int zoomed = zoomed_;
  const bool enabled = services_.state->autoQuality != 0;
  std::vector<int64_t> shown;
  for (int i = 0; i < kPaneCount; ++i) {
    CVideoWnd* pane = Pane(i);
    CMyCamera* camera = pane ? pane->Camera() : nullptr;
    if (!camera) continue;
    const int64_t identity = CCameraList::IdentityOf(camera);
    shown.push_back(identity);
    AutoQualityPane look;
    look.enabled = enabled;
    look.layoutCount = layout;
    // Only the zoomed pane counts as having the screen.
    look.hasScreen = zoomed == i;
    look.connected = camera->connected != 0 && camera->cameraHandle.load() != nullptr;
    look.modelIndex = camera->modelIndex;
    look.recording = camera->recording != 0;
    look.pinned = pane->QualityPinned();
    look.streamIsHd = camera->isHD;
    const QualityWish wish = autoQuality_.Look(identity, look, now);
    // Leave sends nothing; otherwise HD or SD is requested with its timeout.
    if (wish != QualityWish::Leave)
      camera->SendSetStreamQualityReq(wish == QualityWish::HD ? kQualityHD : kQualitySD, kQualityTimeoutSeconds);
  }
  // Drops the tracking for cameras no longer shown in any pane.
  autoQuality_.KeepOnly(shown);
}

// Posted, so the look always runs on the worker thread.
void CVideoWndManager::PostAutoQualityLook() { Post(WM_GRID_AUTO_QUALITY, 0, 0); }
