// The panel's commands: one line each, nearly all a message to the worker.
#include "camera/CMyCamera.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CTreeCtrlCamera.h"
#include "home/HomeIds.h"
#include "liveview/WorkerMessages.h"
#include "platform/ShellActions.h"
#include "state/ProcessState.h"
#include "strings/Hud.h"
#include "strings/TextIds.h"
#include "util/Log.h"

using namespace home;

namespace {
constexpr int kNoticeMs = 3000;

void OpenFolder(ShellActions* shell, const std::string& folder) {
  if (!shell || !shell->OpenFolder(folder)) WriteLog("Could not open the folder %s", folder.c_str());
}
}  // namespace

void CDlgHomeDeviceManage::OnCommand(int id) {
  switch (id) {
    case kPane1Button: Post(WM_GRID_LAYOUT, 1, 0); break;
    case kPane4Button: Post(WM_GRID_LAYOUT, 4, 0); break;
    case kPane6Button: Post(WM_GRID_LAYOUT, 6, 0); break;
    case kPane9Button: Post(WM_GRID_LAYOUT, 9, 0); break;
    case kPane16Button: Post(WM_GRID_LAYOUT, 16, 0); break;
    case kOpenAllButton: tree_->SetAll(1); break;
    case kCloseAllButton: tree_->SetAll(0); break;
    case kRecordStartButton:
    case kRecordStopButton:
      // All-day recording already records every pane; the buttons only say so.
      if (state_.autoRecordVideo)
        ShowHudText(TextId::kFullDayRecording, kNoticeMs);
      else
        Post(WM_GRID_RECORD_ALL, id == kRecordStartButton ? 1 : 0, 0);
      break;
    case kCaptureButton: Post(WM_GRID_CAPTURE_ALL, 0, 0); break;
    case kPictureFolderButton: OpenFolder(services_.shell, state_.savePicPath.Get()); break;
    case kVideoFolderButton: OpenFolder(services_.shell, state_.saveVideoPath.Get()); break;
    case kSettingsButton:
      if (hooks_.runAppSettings) hooks_.runAppSettings();
      break;
    case kMoveUpButton:
    case kMoveLeftButton:
    case kMoveRightButton:
    case kMoveDownButton: MovePadClicked(id); break;
    case kRefreshButton: RefreshCameraList(); break;
    case kAddCameraButton: AddLocalCamera(); break;
    case kCheckUpdateLink: Post(WM_GRID_UPDATE_CHECK, 0, 0); break;
    case kSignOutLink: SignOut(); break;
    default: break;
  }
}

namespace {
// The worker's move directions, which are also the camera's: up, left, down, right.
int PadDirection(int id) {
  switch (id) {
    case kMoveUpButton: return 0;
    case kMoveLeftButton: return 1;
    case kMoveDownButton: return 2;
    case kMoveRightButton: return 3;
    default: return -1;
  }
}
}  // namespace

void CDlgHomeDeviceManage::MovePadPressed(int id) {
  const int direction = PadDirection(id);
  padMovesCamera_ = direction >= 0 && hooks_.cameraMovePressed && hooks_.cameraMovePressed(direction);
}

void CDlgHomeDeviceManage::MovePadReleased() {
  if (padMovesCamera_ && hooks_.cameraMoveReleased) hooks_.cameraMoveReleased();
  // A release off the arrow brings no click: the next click is a click again.
  QMetaObject::invokeMethod(this, [this] { padMovesCamera_ = false; }, Qt::QueuedConnection);
}

void CDlgHomeDeviceManage::MovePadClicked(int id) {
  // The click after a hold that moved a camera is not also a pane exchange.
  if (padMovesCamera_) {
    padMovesCamera_ = false;
    return;
  }
  Post(WM_GRID_MOVE, static_cast<uintptr_t>(PadDirection(id)), 0);
}
