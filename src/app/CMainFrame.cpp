#include "app/CMainFrame.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

#include "app/CRavikView.h"
#include "appsettings/CDlgAppSetting.h"
#include "app/SettingsWindowOpener.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgHomeTool.h"
#include "liveview/CVideoWnd.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/WorkerMessages.h"
#include "signin/StartupSignIn.h"
#include "platform/DeploymentSettings.h"
#include "update/AppUpdateCheck.h"
#include "update/CDlgAppUpgrade.h"
#include "state/ProcessState.h"
#include "util/SerialWorker.h"

namespace {
QPointer<CMainDockPageBar> mainPageBar;
}  // namespace

CMainDockPageBar* MainPageBar() { return mainPageBar.data(); }

CMainDockPageBar::CMainDockPageBar(CAutoHideFrame* frame)
    : CDockPageBar(QStringLiteral("LeftDockPageBar"), frame, kId, QSize(kDefaultWidth, kDefaultHeight)),
      frame_(frame) {}

void CMainDockPageBar::Collapse() {
  if (!expanded_) return;
  expanded_ = 0;
  frame_->HideIntoStrip(this);
  emit expandedChanged(false);
}

void CMainDockPageBar::Expand() {
  if (expanded_) return;
  expanded_ = 1;
  frame_->ShowFromStrip(this);
  emit expandedChanged(true);
}

CMainFrame::CMainFrame(const Services& services, MainFrameServices windows, WorkerPoster poster)
    : state_(*services.state), windows_(std::move(windows)), post_(std::move(poster)) {
  setObjectName(QStringLiteral("MainFrame"));
  setMinimumSize(kMinWidth, kMinHeight);
  // The splitter between the bar and the view in the frame's dark colour.
  setStyleSheet(QStringLiteral("QMainWindow::separator { background: rgb(4, 20, 32); width: 4px; }"));

  GridUiHooks hooks;
  hooks.markTreeItemClosed = [this](const std::string& uid) {
    if (homeTool_) homeTool_->MarkCameraClosedByUid(uid);
  };
  hooks.prepareLogin = [this] {
    hide();
    homeTool_->Panel()->RefillTree(false);
  };
  hooks.runLoginDialog = [this] {
    return windows_.runLoginDialog ? windows_.runLoginDialog(this) : state_.loginState.load();
  };
  hooks.signedInAgain = [this] {
    homeTool_->Panel()->RewriteAccountText();
    homeTool_->Panel()->RefillTree(false);
    showMaximized();
  };
  hooks.minimiseMainWindow = [this] { showMinimized(); };
  hooks.openSettingsWindow = [this](CVideoWnd& pane) {
    if (windows_.openSettingsWindow) windows_.openSettingsWindow(pane);
  };
  hooks.startUpdateCheck = [this](int kind) {
    if (windows_.startUpdateCheck) windows_.startUpdateCheck(kind);
  };
  hooks.closeMainWindow = [this] { close(); };

  // The view first: its grid's worker must run before the panel reopens cameras.
  cameraControls_ = std::make_unique<onvifcam::CameraControls>();
  view_ = new CRavikView(this, services, std::move(hooks), post_);
  view_->setObjectName(QStringLiteral("RavikView"));
  view_->Grid()->SetCameraControls(cameraControls_.get());
  SetView(view_);

  pageBar_ = new CMainDockPageBar(this);
  addDockWidget(LeadingDockArea(layoutDirection()), pageBar_);
  EnableAutoHide();
  setDockOptions(dockOptions() & ~QMainWindow::AllowTabbedDocks);
  connect(pageBar_, &CSizingControlBar::collapseRequested, pageBar_, &CMainDockPageBar::Collapse);
  homeTool_ = new CDlgHomeTool(pageBar_, services, post_);
  HomePanelHooks panelHooks;
  panelHooks.runAppSettings = [this] {
    if (windows_.runAppSettings) windows_.runAppSettings();
  };
  // The pad moves the camera of the pane that took the press, to its release.
  auto padPane = std::make_shared<QPointer<CVideoWnd>>();
  panelHooks.cameraMovePressed = [this, padPane](int direction) {
    CVideoWnd* pane = TargetPane();
    *padPane = pane;
    return pane && pane->StartCameraMove(direction);
  };
  panelHooks.cameraMoveReleased = [padPane] {
    if (CVideoWnd* pane = *padPane) pane->StopCameraMove();
    *padPane = nullptr;
  };
  panelHooks.localCameraRemoved = [this](const std::string& uid) {
    if (cameraControls_) cameraControls_->Forget(uid);
  };
  homeTool_->Panel()->SetHooks(std::move(panelHooks));
  pageBar_->AddPage(homeTool_);
  resizeDocks({pageBar_}, {CMainDockPageBar::kDefaultWidth}, Qt::Horizontal);
  mainPageBar = pageBar_;
  view_->SetPageBar(pageBar_);

  homeTool_->Panel()->RefillTree(true);
}

CMainFrame::~CMainFrame() {
  delete view_;
  view_ = nullptr;
  // After the panes, which stop their holds as they go; a camera still
  // turning stops by its move's own timeout.
  cameraControls_.reset();
  mainPageBar = nullptr;
}

void CMainFrame::ExpandFromStrip(CDockPageBar* bar) {
  if (bar == pageBar_)
    pageBar_->Expand();
  else
    ShowFromStrip(bar);
}

CVideoWnd* CMainFrame::TargetPane() const {
  if (!view_) return nullptr;
  CVideoWndManager* grid = view_->Grid();
  const int zoomed = grid->ZoomedIndex();
  return grid->Pane(zoomed >= 0 ? zoomed : grid->SelectedIndex());
}

void CMainFrame::changeEvent(QEvent* event) {
  // A hold whose release would go to another window ends now.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && cameraControls_) cameraControls_->StopAll();
  if (event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool restored = (change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized);
    if (restored && state_.loginState != LoginSignedIn) {
      // Nobody is signed in: the window stays away and the sign-in runs
      // again.  Hidden once the restore is complete, which shows it last.
      QMetaObject::invokeMethod(this, [this] { hide(); }, Qt::QueuedConnection);
      if (post_) post_(WM_GRID_SWITCH_ACCOUNT, 0, 0);
    }
  }
  // Docked areas are not mirrored by Qt: the bar moves to the leading side itself.
  if (event->type() == QEvent::LayoutDirectionChange && pageBar_ && !pageBar_->isHidden())
    addDockWidget(LeadingDockArea(layoutDirection()), pageBar_);
  CAutoHideFrame::changeEvent(event);
}

std::unique_ptr<CMainFrame> CreateMainFrame(const Services& services, MainFrameServices windows) {
  if (!windows.runLoginDialog)
    windows.runLoginDialog = [services](QWidget* owner) { return RunLoginDialog(services, owner); };
  // The frame is made with the services it hands on, so the settings window
  // finds it through this holder, filled once it exists.
  auto frame = std::make_shared<QPointer<CMainFrame>>();
  if (!windows.openSettingsWindow)
    windows.openSettingsWindow = [services, frame](CVideoWnd& pane) {
      if (*frame) OpenCameraSettingsWindow(**frame, services, pane);
    };
  if (windows.installCommand.empty()) windows.installCommand = DeploymentSettings().installCommand;
  if (!windows.startUpdateCheck)
    windows.startUpdateCheck = [services, frame, command = windows.installCommand](int kind) {
      if (!*frame) return;
      AppUpdateEnv env;
      env.cloud = services.cloud;
      // The new version starts clean: this one ends once it is installed.
      env.runUpgrade = UpgradeThenClose(services.cloud, command, *frame);
      AppUpdateThread(*frame, kind, std::move(env));
    };
  if (!windows.runAppSettings) {
    // The appSetting row is written off the user-interface thread; the
    // writer lives as long as the frame, which goes before the store.
    auto writer = std::make_shared<SerialWorker>();
    windows.runAppSettings = [services, frame, writer] {
      if (!*frame) return;
      AppSettingsEnv env;
      env.database = services.database;
      env.writer = writer.get();
      env.stopAllRecording = [] { GridWorkerPoster()(WM_GRID_RECORD_ALL, 0, 1); };
      CDlgAppSetting dialog(*frame, *services.state, std::move(env));
      dialog.exec();
    };
  }
  auto made = std::make_unique<CMainFrame>(services, std::move(windows));
  *frame = made.get();
  return made;
}
