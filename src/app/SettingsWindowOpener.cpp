/*
 * Opens a camera's settings window as an application-modal dialog. It disables the view and home
 * tool while the window is open, then re-enables them and tells the grid when the window is
 * destroyed.
 */
#include "app/SettingsWindowOpener.h"

#include <QPointer>

#include "app/CMainFrame.h"
#include "app/CRavikView.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgHomeTool.h"
#include "home/CTreeCtrlCamera.h"
#include "liveview/CVideoWnd.h"
#include "liveview/CVideoWndManager.h"
#include "settings/CDlgDeviceSetting.h"

void OpenCameraSettingsWindow(CMainFrame& frame, const Services& services, CVideoWnd& pane) {
  CVideoWndManager* grid = frame.View() ? frame.View()->Grid() : nullptr;
  const int index = pane.PaneIndex();
  CMyCamera* camera = pane.Camera();
  if (!grid) return;
  // A pane with no camera still reports its settings window as closed, so the grid sees a close
  // for every open request.
  if (!camera) {
    grid->SettingsWindowClosed(index);
    return;
  }
  // The rename callback and the close handler may run after the frame is gone, and QPointer lets
  // them check for that.
  QPointer<CMainFrame> owner(&frame);
  SettingsWindowEnv env;
  env.services = services;
  env.renameInList = [owner](const std::string& oldName, const std::string& newName) {
    if (owner && owner->HomeTool()) owner->HomeTool()->Panel()->Tree()->Rename(oldName, newName);
  };
  // The main window is the parent, not the view: the view is disabled while
  // the window is open, and a disabled parent would disable it too.
  auto* window = new CDlgDeviceSetting(&frame, *camera, std::move(env));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowModality(Qt::ApplicationModal);
  frame.View()->setEnabled(false);
  if (frame.HomeTool()) frame.HomeTool()->setEnabled(false);
  // WA_DeleteOnClose turns a close into destruction, so this runs once per window. With &frame as
  // the context, the handler is not called if the frame is destroyed first.
  QObject::connect(window, &QObject::destroyed, &frame, [owner, grid, index] {
    grid->SettingsWindowClosed(index);
    if (!owner) return;
    if (owner->View()) owner->View()->setEnabled(true);
    if (owner->HomeTool()) owner->HomeTool()->setEnabled(true);
  });
  window->show();
}
