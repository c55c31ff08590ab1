// CVideoWndManager: the user-interface thread's side of the grid (layout,
// hit test, zoom, title-bar hiding, timers, construction and destruction).
#include "liveview/CVideoWndManager.h"

#include <QScreen>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/CameraSessions.h"
#include "controls/Mirroring.h"
#include "liveview/WorkerMessages.h"
#include "platform/AppIdentity.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "util/Log.h"

namespace {
// Period of both the poll timer and the sweep timer.
constexpr int kTickMs = 1000;
// Turns the autoHideToolTime setting into the hide timer's milliseconds; for example, a setting of
// 2 gives 120000 ms.
constexpr int kMinuteMs = 60000;
}  // namespace

CVideoWndManager::CVideoWndManager(QWidget* view, int layoutCount, const Services& services,
                                   GridUiHooks hooks)
    : QObject(view), view_(view), services_(services), hooks_(std::move(hooks)), layoutCount_(layoutCount),
      worker_(*this, *services.state) {
  setObjectName(QStringLiteral("VideoWndManager"));
  for (int i = 0; i < kPaneCount; ++i) {
    auto* pane = new CVideoWnd(i, view, services);
    // Pane names are offset by 10000, so pane 3 is named "VideoWnd10003".
    pane->setObjectName(QStringLiteral("VideoWnd%1").arg(10000 + i));
    // A click does not change the selection here. It queues WM_GRID_SELECT with the pane's param
    // to the worker, which carries out every change of what the panes show.
    connect(pane, &CVideoWnd::clickedPane, this, [this](int index) {
      // While a pane is zoomed, clicks do not change the selection.
      if (zoomed_ < 0) Post(WM_GRID_SELECT, 0, panes_[index]->AsParam());
    });
    connect(pane, &CVideoWnd::doubleClickedPane, this, &CVideoWndManager::paneDoubleClicked);
    connect(pane, &CVideoWnd::statisticsToggleRequested, this, &CVideoWndManager::ToggleStatistics);
    panes_[i] = pane;
  }
  // Matches selected_'s starting value of 0, so one pane shows as selected before the worker
  // handles any selection.
  panes_[0]->SetSelected(true);

  // Single-shot: each restart from ShowTitleBarsOnMouse pushes the hiding back, so the bars go
  // only after a full quiet period.
  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, &CVideoWndManager::HideTitleBars);
  pollTimer_.setInterval(kTickMs);
  connect(&pollTimer_, &QTimer::timeout, this, &CVideoWndManager::PostPollTick);
  sweepTimer_.setInterval(kTickMs);
  connect(&sweepTimer_, &QTimer::timeout, this, &CVideoWndManager::SweepTick);
  // The worker starts only once every pane exists and is connected, so none of its queued calls
  // finds an empty slot in panes_.
  worker_.Start();
}

CVideoWndManager::~CVideoWndManager() {
  // The worker stops first and the timers next, so no queued worker call or tick reaches a pane
  // while the loop below deletes them.
  worker_.Stop();
  hideTimer_.stop();
  pollTimer_.stop();
  sweepTimer_.stop();
  // Each shown camera reopens in its pane at the next sign-in; the pane
  // closes the connection as it goes.
  for (auto& pane : panes_) {
    CMyCamera* camera = pane ? pane->Camera() : nullptr;
    // Only a camera with a live handle keeps its pane index for the next sign-in.
    if (camera && camera->cameraHandle.load()) StoreVideoWndIndex(camera, pane->PaneIndex());
    if (camera && services_.sessions) services_.sessions->Detach(*pane, false);
    // panes_ holds QPointers; a pane already destroyed gives null here, and deleting null does
    // nothing.
    delete pane.data();
  }
  // With no database the layout count is not stored.
  if (CCameraDB* db = services_.database) db->SetVideoWndMode(layoutCount_);
}

void CVideoWndManager::Create() {
  sweepTimer_.start();
  // pollEnabled_ is set before the poll timer starts, so the first tick already finds polling
  // allowed.
  pollEnabled_ = true;
  pollTimer_.start();
}

CVideoWnd* CVideoWndManager::Pane(int index) const {
  // An out-of-range index gives null; for example -1 (no zoom) or kPaneCount.
  return index >= 0 && index < kPaneCount ? panes_[index].data() : nullptr;
}

void CVideoWndManager::OnUi(std::function<void()> call) {
  // Queued even when called on the user-interface thread, so the call always runs later from this
  // object's event loop.
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CVideoWndManager::SetGridRect(const QRect& rect) {
  gridRect_ = rect;
  LayOutNow(layoutCount_);
}

void CVideoWndManager::LayOutNow(int layoutCount) {
  GridCells cells;
  // An unknown layout count leaves every pane and the gap region as they were.
  if (!ComputeGridLayout(layoutCount, gridRect_.width(), gridRect_.height(), cells)) return;
  // Every pane outside the new layout leaves the screen, whatever the count
  // was when this call was queued.
  for (int i = static_cast<int>(cells.panes.size()); i < kPaneCount; ++i) {
    panes_[i]->SetPaneRect({});
    panes_[i]->SetUnderSideButtons(false);
  }
  QRegion covered;
  for (int i = 0; i < static_cast<int>(cells.panes.size()); ++i) {
    PaneRect r = cells.panes[i];
    // Cells are relative to the grid; for example, a cell at left 0 in a grid at left 10 moves to
    // 10.
    r.left += gridRect_.left();
    r.right += gridRect_.left();
    r.top += gridRect_.top();
    r.bottom += gridRect_.top();
    // A right-to-left view shows the grid mirrored by the kit's rule (the big
    // cell at the top right, the side buttons' pane on the right); pane
    // rectangles, hit tests and gaps all use the shown places.
    if (view_ && !r.IsEmpty()) {
      const QRect shown = VisualRect(view_, r.ToQRect());
      r = PaneRect{shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()};
    }
    // While a pane is zoomed, the other panes keep their earlier rectangles; only the zoomed pane
    // takes its new cell.
    if (zoomed_ < 0 || zoomed_ == i) panes_[i]->SetPaneRect(r);
    panes_[i]->AddTooltipsOnce();
    panes_[i]->SetUnderSideButtons(i == cells.sideButtonPane);
    if (!r.IsEmpty()) covered += r.ToQRect();
  }
  // The gap region is the grid minus every non-empty pane rectangle.
  gapRegion_ = QRegion(gridRect_) - covered;
  // Auto quality looks again only when the count differs from the last layout, not on a plain
  // resize of the same layout.
  if (laidOutCount_ != layoutCount) PostAutoQualityLook();
  laidOutCount_ = layoutCount;
}

int CVideoWndManager::SideButtonPane() const {
  for (int i = 0; i < kPaneCount; ++i)
    if (panes_[i]->UnderSideButtons()) return i;
  return -1;
}

int CVideoWndManager::HitTest(const QPoint& point) const {
  // While zoomed, every point hits the zoomed pane.
  if (zoomed_ >= 0) return zoomed_;
  for (int i = 0; i < kPaneCount; ++i)
    if (panes_[i]->StoredRect().Contains(point.x(), point.y())) return i;
  return -1;
}

void CVideoWndManager::Zoom(int index) {
  CVideoWnd* zoomedPane = Pane(index);
  if (!zoomedPane) return;
  zoomed_ = index;
  // Uses the screen's size, and falls back to the view's size when there is no screen or its size
  // is empty.
  QSize screen = view_ && view_->screen() ? view_->screen()->geometry().size() : QSize();
  if (screen.isEmpty() && view_) screen = view_->size();
  for (int i = 0; i < kPaneCount; ++i)
    if (i != index) panes_[i]->ShowAt(QRect());
  // Spanning the whole screen, the pane has no title bar and no frame.
  zoomedPane->SetZoomed(true);
  // Only ShowAt is used, not SetPaneRect, so each pane's stored rectangle still holds its grid
  // cell for UnZoom and HitTest.
  zoomedPane->ShowAt(QRect(QPoint(0, 0), screen));
  zoomedPane->raise();
  PostAutoQualityLook();
}

void CVideoWndManager::UnZoom(int index) {
  // Every pane is restored from its stored rectangle whatever index names, so the argument is not
  // needed.
  zoomed_ = -1;
  for (int i = 0; i < kPaneCount; ++i) {
    panes_[i]->SetZoomed(false);
    panes_[i]->ShowAt(panes_[i]->StoredRect().ToQRect());
  }
  (void)index;
  if (view_) view_->update();
  PostAutoQualityLook();
}

void CVideoWndManager::ShowTitleBarsOnMouse() {
  if (!services_.state->autoHideTool) return;
  // Pane 0's bar stands for all panes. If it is hidden, the bars appear on every laid-out pane. If
  // it is shown, the single-shot timer restarts; for example, a setting of 3 gives 180000 ms.
  if (!panes_[0]->ToolbarShown()) {
    for (auto& pane : panes_)
      if (!pane->StoredRect().IsEmpty() && !pane->ToolbarShown()) pane->SetToolbarShown(true);
    if (view_) view_->update();
  } else {
    hideTimer_.start(services_.state->autoHideToolTime * kMinuteMs);
  }
}

void CVideoWndManager::HideTitleBars() {
  // Checked again because the setting can be turned off while the timer runs.
  if (!services_.state->autoHideTool) return;
  for (auto& pane : panes_)
    if (!pane->StoredRect().IsEmpty() && pane->ToolbarShown()) pane->SetToolbarShown(false);
  if (view_) view_->update();
}

void CVideoWndManager::SweepTick() {
  if (services_.sessions) services_.sessions->SweepPendingCommands();
  // The check repeats on every one-second tick until the window closes. The hook, when set, takes
  // the place of closing the view's top window.
  if (services_.state->loginState == LoginLeave) {
    WriteLog("Quit app for %s", appName);
    if (hooks_.closeMainWindow)
      hooks_.closeMainWindow();
    else if (view_ && view_->window())
      view_->window()->close();
  }
}

void CVideoWndManager::PostPollTick() {
  // exchange returns the old value: if a tick is already queued, nothing is posted. A failed post
  // clears the flag so the next second tries again.
  if (pollTickQueued_.exchange(true)) return;
  if (!Post(WM_GRID_POLL_TICK, 0, 0)) pollTickQueued_ = false;
}

void CVideoWndManager::SettingsWindowClosed(int index) {
  if (CVideoWnd* pane = Pane(index)) {
    pane->SetSettingsWindowOpen(false);
  }
}

void CVideoWndManager::ToggleStatistics() {
  // One flag serves every pane, so a toggle from any pane flips all of them.
  statisticsShown_ = !statisticsShown_;
  for (auto& pane : panes_)
    if (pane) pane->SetStatisticsShown(statisticsShown_);
}

void CVideoWndManager::SetCameraControls(onvifcam::CameraControls* controls) {
  for (const QPointer<CVideoWnd>& pane : panes_)
    if (pane) pane->SetCameraControls(controls);
}
