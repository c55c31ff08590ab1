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
    case kMoveUpButton: Post(WM_GRID_MOVE, 0, 0); break;
    case kMoveLeftButton: Post(WM_GRID_MOVE, 1, 0); break;
    case kMoveRightButton: Post(WM_GRID_MOVE, 3, 0); break;
    case kMoveDownButton: Post(WM_GRID_MOVE, 2, 0); break;
    case kRefreshButton: RefreshCameraList(); break;
    case kAddCameraButton: AddLocalCamera(); break;
    case kCheckUpdateLink: Post(WM_GRID_UPDATE_CHECK, 0, 0); break;
    case kSignOutLink: SignOut(); break;
    default: break;
  }
}
