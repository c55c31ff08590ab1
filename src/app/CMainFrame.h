#pragma once
// The main window: the left page bar hosting the home tool panel and the
// view with the pane grid.  No menu, tool bar or status bar.  It cannot be
// made smaller than 1024 × 768, and while nobody is signed in a restore
// from the taskbar keeps it hidden and asks the worker to sign in again.
//
// Threads: user-interface thread.
#include <functional>
#include <memory>
#include <string>

#include "app/DockPageBar.h"
#include "camera/Services.h"
#include "home/WorkerPost.h"
#include "onvifcam/CameraControls.h"

class CDlgHomeTool;
class CRavikView;
class CVideoWnd;

// The left bar: expanded in the frame, or collapsed into its side's strip.
class CMainDockPageBar : public CDockPageBar {
  Q_OBJECT
 public:
  static constexpr int kId = 1157;
  static constexpr int kDefaultWidth = 240;
  static constexpr int kDefaultHeight = 600;

  explicit CMainDockPageBar(CAutoHideFrame* frame);
  bool IsExpanded() const { return expanded_ != 0; }
  void Collapse();
  void Expand();

 signals:
  // Whoever folded or unfolded the bar (gripper, strip tab, side button).
  void expandedChanged(bool expanded);

 private:
  CAutoHideFrame* frame_;
  int expanded_ = 1;
};

// What the main window needs from windows of other parts of the program;
// an empty member is skipped.
struct MainFrameServices {
  // Account switch: a login dialog owned by the frame; the loginState it left.
  std::function<int(QWidget* owner)> runLoginDialog;
  // The camera settings window of a pane.
  std::function<void(CVideoWnd& pane)> openSettingsWindow;
  // The application update check; kind 1 automatic, 0 manual.
  std::function<void(int kind)> startUpdateCheck;
  // The application settings dialog, modal.
  std::function<void()> runAppSettings;
  // The command that installs a downloaded update (see
  // DeploymentSettings::installCommand); empty: the default one.
  std::string installCommand;
};

class CMainFrame : public CAutoHideFrame {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 1024;
  static constexpr int kMinHeight = 768;
  static constexpr int kHomeToolId = 1170;

  // Creates the view (and with it the grid), the left bar with the home tool
  // panel, and lists the cameras, reopening those that had a pane.  The
  // video library must be up (VideoLibrarySession).  services go on to the
  // view and the panel.
  CMainFrame(const Services& services, MainFrameServices windows = {}, WorkerPoster poster = GridWorkerPoster());
  // The view goes first: its grid stops the worker before the panel it
  // reports to disappears.
  ~CMainFrame() override;

  CMainDockPageBar* PageBar() const { return pageBar_; }
  CDlgHomeTool* HomeTool() const { return homeTool_; }
  CRavikView* View() const { return view_; }

 protected:
  void changeEvent(QEvent* event) override;
  void ExpandFromStrip(CDockPageBar* bar) override;
  onvifcam::CameraControls* CameraControls() const { return cameraControls_.get(); }

 private:
  // The pane the keys and the pad act on: the zoomed one, else the selected one.
  CVideoWnd* TargetPane() const;
  ProcessState& state_;
  MainFrameServices windows_;
  WorkerPoster post_;
  CRavikView* view_ = nullptr;  // children: Qt parent ownership, the view deleted first
  CMainDockPageBar* pageBar_ = nullptr;
  CDlgHomeTool* homeTool_ = nullptr;
  // The ONVIF cameras' controls: kept by the frame so a camera's learnt
  // profile and clock outlive its pane; the panes hold it by QPointer.
  std::unique_ptr<onvifcam::CameraControls> cameraControls_;
};

// The left bar of the main window, or null while there is none.
CMainDockPageBar* MainPageBar();

// The main window as start-up makes it once signed in, with the login
// dialog of the sign-in part for account switches.  The caller shows it
// (maximised) and sets its caption.
std::unique_ptr<CMainFrame> CreateMainFrame(const Services& services, MainFrameServices windows = {});
