#pragma once
// The pane grid: 32 panes laid out 1, 4, 6, 9 or 16 at a time inside the
// view, the selected and zoomed panes, title-bar hiding after mouse
// inactivity, the one-second reconnection poll (which also drives the panes'
// all-day recording) and command sweep, and the
// grid worker that carries out every request that changes what a pane shows.
// The poll's timer lives here; each tick is run by the worker.
//
// Threads.  Construction, destruction, SetGridRect, HitTest, Zoom, UnZoom
// and the timers run on the user-interface thread.  The IGridModel members
// are the worker's: they change atomics and cameras directly and hand every
// widget change to the user-interface thread as a queued call.
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <array>
#include <atomic>

#include "camera/Services.h"
#include "liveview/AutoQuality.h"
#include "liveview/CVideoWnd.h"
#include "liveview/GridLayout.h"
#include "liveview/GridModel.h"
#include "liveview/GridUiHooks.h"
#include "liveview/GridWorker.h"

namespace onvifcam {
class CameraControls;
}

class CVideoWndManager : public QObject, public IGridModel {
  Q_OBJECT
 public:
  static constexpr int kHideTimerId = 1025;
  static constexpr int kPollTimerId = 1036;
  static constexpr int kSweepTimerId = 1037;

  // Creates the 32 panes as children of view, selects pane 0 and starts the
  // worker.  An unknown layoutCount is kept: the panes then stay without size
  // until a known layout is set.
  // services: the database that keeps pane indexes, the layout and the
  // account's rows (null: nothing is stored), and the account that forgets
  // its password when the account is switched away from.
  CVideoWndManager(QWidget* view, int layoutCount, const Services& services, GridUiHooks hooks = {});
  // Stops the worker and waits for it, stores each shown camera's pane index
  // and destroys the panes, then stores the layout count.
  ~CVideoWndManager() override;

  // Starts the command sweep and the reconnection poll (every 1000 ms).
  void Create();

  // The view's client area; lays the current layout out in it.
  void SetGridRect(const QRect& rect);
  QRect GridRect() const { return gridRect_; }
  QRegion GapRegion() const { return gapRegion_; }
  void LayOutNow(int layoutCount);

  int HitTest(const QPoint& point) const;
  void Zoom(int index);
  void UnZoom(int index);
  int ZoomedIndex() const { return zoomed_; }

  CVideoWnd* Pane(int index) const;
  // Where the panes find their ONVIF cameras' controls.  UI thread.
  void SetCameraControls(onvifcam::CameraControls* controls);
  // The pane the view's side buttons lie over in the current layout, or -1.
  int SideButtonPane() const;
  bool Post(unsigned int message, uintptr_t wParam, intptr_t lParam) { return worker_.Post(message, wParam, lParam); }
  void SettingsWindowClosed(int index);
  bool PollRunning() const { return pollTimer_.isActive(); }
  // Shows or hides the statistics overlay on every pane (the pane menu's
  // toggle and the grid's key).
  void ToggleStatistics();
  bool StatisticsShown() const { return statisticsShown_; }

  // --- IGridModel (worker thread)
  int LayoutCount() const override { return layoutCount_; }
  int SelectedIndex() const override { return selected_; }
  void SelectPane(int index) override;
  void LayOut(int layoutCount) override;
  void SetLayoutCount(int layoutCount) override { layoutCount_ = layoutCount; }
  void InvalidateView() override;
  void PostToWorker(unsigned int message, uintptr_t wParam, intptr_t lParam) override;
  void MouseMovedOverPane(int index) override;
  CMyCamera* TalkingCamera() const override { return talking_; }
  void SetTalkingCamera(CMyCamera* camera) override { talking_ = camera; }
  int PaneIndexOf(intptr_t pane) const override;
  CMyCamera* PaneCamera(int index) const override;
  void Attach(int index, CMyCamera* camera, bool keep) override;
  void Detach(int index, bool keep) override;
  void ExchangePanes(int a, int b) override;
  int Snapshot(int index) override;
  int Record(int index, bool start) override;
  void PressListenButton(int index) override;
  void PressSpeakButton(int index) override;
  bool HasSettingsWindow(int index) const override;
  void OpenSettingsWindow(int index) override;
  CMyCamera* CameraFromParam(intptr_t param) const override;
  intptr_t ParamOf(const CMyCamera* camera) const override;
  CameraFacts Facts(const CMyCamera* camera) const override;
  void SetSpeaking(CMyCamera* camera, bool on) override;
  void SetListening(CMyCamera* camera, bool on) override;
  void MarkTreeItemClosed(CMyCamera* camera) override;
  void StoreVideoWndIndex(CMyCamera* camera, int index) override;
  void RemoveCamera(CMyCamera* camera) override;
  void ShowError(int textId) override;
  void StartReconnectPoll() override;
  void RunReconnectPoll() override;
  void StartUpdateCheck(int kind) override;
  void StopReconnectPoll() override;
  void ClearAccountRecords() override;
  void DeleteAllCameras() override;
  void RequestLogin() override;
  void SignedInAgain() override;
  void ForgetPassword() override;
  void MinimiseMainWindow() override;
  void ApplyAutoQuality() override;
  void RetryCamera(CMyCamera* camera) override;

 signals:
  // A double click on a pane; the view zooms or un-zooms.
  void paneDoubleClicked(int index);

 private:
  void HideTitleBars();
  void ShowTitleBarsOnMouse();
  void SweepTick();
  void PostPollTick();
  void OnUi(std::function<void()> call);
  // Any thread: the automatic quality looks at the panes on the worker now.
  void PostAutoQualityLook();

  QPointer<QWidget> view_;
  const Services services_;
  std::array<QPointer<CVideoWnd>, kPaneCount> panes_;
  GridUiHooks hooks_;
  std::atomic<int> layoutCount_;
  std::atomic<int> selected_{0};
  std::atomic<int> zoomed_{-1};
  std::atomic<CMyCamera*> talking_{nullptr};
  // Cleared by the worker at once when an account switch starts, before the
  // timer itself stops on this thread, so a tick never walks deleted cameras.
  std::atomic<bool> pollEnabled_{true};
  // A tick waits in the worker's queue: a busy worker gets one, not a pile.
  std::atomic<bool> pollTickQueued_{false};

  // UI thread only.
  QRect gridRect_;
  QRegion gapRegion_;
  int laidOutCount_ = 0;
  QTimer hideTimer_;
  QTimer pollTimer_;
  QTimer sweepTimer_;
  bool statisticsShown_ = false;

  // Worker thread only.
  AutoQualityTracker autoQuality_;

  GridWorker worker_;  // last member: stopped first
};
