#pragma once
// One pane of the live-view grid: a 20-pixel title bar (status, name,
// buttons) over the camera's live picture.  The pane is a view of a camera
// session (camera/CameraView.h); it owns no link, library object or status
// thread of its own.  It is three parts:
//   - PaneVideoSink: the session's newest picture out at the pane's size,
//     the benchmark's figures (no widget);
//   - PaneRecording: the record button and all-day recording, driven by the
//     grid's one-second poll (RecordingTick);
//   - this widget: it draws (through an IPaneRenderer), handles clicks, and
//     turns the session's events (ICameraView) into its own messages to the
//     grid worker and its own screen changes.
//
// Threads.  The widget itself (geometry, buttons, tips, timers, painting)
// belongs to the user-interface thread.  The session registry, the grid
// worker, the session's status thread and library threads call the
// ICameraView members and the action members marked "any thread"; those
// touch only atomics and the parts above, and hand widget changes over as
// queued calls.
//
// Pictures.  The session's slot takes each new picture and the session wakes
// the pane's drawing thread, which runs only while the pane shows a camera.
// It has the renderer prepare the picture at the picture area's size; a
// prepared picture schedules one repaint, and requests that arrive while a
// repaint is pending coalesce into it.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "camera/CameraView.h"
#include "util/MessageThread.h"
#include "liveview/DrawingThread.h"
#include "liveview/PaneDrop.h"
#include "liveview/PaneRecording.h"
#include "liveview/PanePushToTalk.h"
#include "liveview/PaneRect.h"
#include "liveview/PaneRenderer.h"
#include "liveview/PaneRules.h"
#include "liveview/PaneStatsOverlay.h"
#include "liveview/PaneVideoSink.h"
#include "liveview/PaneZoom.h"
#include "util/CaptureLatency.h"
#include "liveview/PictureGapLog.h"
#include "onvifcam/CameraControls.h"

class CCameraList;
class CSkinButton;
class ShellActions;
struct PaneArt;
struct ProcessState;
struct Services;

class CVideoWnd : public QWidget, public ICameraView {
  Q_OBJECT
 public:
  static constexpr int kTitleHeight = 20;

  // Creates the pane hidden-sized as a child of `view`.  UI thread.
  // From services: the shell shows the folder after a snapshot or a
  // recording (null: not shown); the process state gives the folders and the
  // all-day switch; the camera list is where the context menu looks cameras up.
  CVideoWnd(int index, QWidget* view, const Services& services);
  ~CVideoWnd() override;

  // --- grid side, UI thread
  // An empty rectangle moves the pane out of sight.
  void SetPaneRect(const PaneRect& rect);
  // Moves the pane without changing its stored rectangle (zoom and un-zoom).
  void ShowAt(const QRect& geometry);
  PaneRect StoredRect() const { return rect_; }
  void SetSelected(bool selected);  // any thread; repaints
  bool IsSelected() const { return selected_; }
  void SetToolbarShown(bool shown);  // any thread; repaints
  bool ToolbarShown() const { return toolbarShown_; }
  void SetZoomed(bool zoomed);
  bool IsZoomed() const { return zoomed_; }
  void SetUnderSideButtons(bool under) { underSideButtons_ = under; }
  bool UnderSideButtons() const { return underSideButtons_; }
  void AddTooltipsOnce();
  QRect PictureRect() const;
  QRect TitleRect() const;
  // The statistics overlay (the grid turns it on and off for every pane).
  void SetStatisticsShown(bool shown);
  bool StatisticsShown() const { return statisticsShown_; }
  const PaneFigures& StatisticsFigures() const { return statsOverlay_.Figures(); }
  // Digital zoom: 1 when off.  The wheel zooms, a drag pans, a double click
  // (or the grid's key) resets.
  void ResetZoom();
  double ZoomFactor() const { return zoom_.Factor(); }
  // The reconnecting notice as drawn now, empty while none shows (tests).
  QString ReconnectNotice() const;

  // --- actions (any thread unless marked)
  // 1 when the pane has a camera with a library object, else 0.
  int Snapshot();
  // -1 no camera or already in that state, 0 stopped or failed, 1 started, 2 refused.
  int StartRecording();
  int StopRecordingNow();
  void PressListenButton();
  void PressSpeakButton();
  // Push-to-talk (the talk key): talks to the camera while held, with the
  // pane's listening muted meanwhile.  UI thread.
  void BeginPushToTalk();
  void EndPushToTalk();
  // The microphone notice the pane shows now (a text id), 0 when none.
  int MicrophoneNotice() const;
  // Capture and record hand their work to the grid worker (0x815, 0x816)
  // and return at once: both write files.
  void PressCaptureButton();
  void PressRecordButton();   // UI thread (all-day recording's notice)
  void PressQualityButton();  // UI thread
  void PressCloseButton();
  int QualityChoice() const { return qualityChoice_; }
  bool QualityHoldRunning() const;  // UI thread
  CSkinButton* Button(int id) const;

  // Exchanges the prepared pictures with another pane (a camera moving
  // between panes takes its last picture along).  Worker thread.
  void ExchangePictureObject(CVideoWnd& other);
  // One second of all-day recording; the grid's reconnection poll calls it
  // after counting recordSeconds.  Worker thread.
  void RecordingTick();
  // Any thread: a redraw of the pane (its picture is prepared again when it
  // shows a camera).
  void RequestRepaint();
  // The buttons follow the camera's state at the next paint.  Any thread.
  void MarkButtonsForLayout();

  // Whether the camera's settings window is open from this pane: the worker
  // marks it when it asks for the window, and the window's closing clears
  // it.  The window takes its answers from the command channel, not from here.
  bool HasSettingsWindow() const { return settingsWindowOpen_; }
  void SetSettingsWindowOpen(bool open);

  bool HasPicture() const { return sink_.HasPicture(); }
  // Whether the pane's drawing thread runs (only while it shows a camera).
  bool DrawsPictures() const { return drawing_.Running(); }
  PaneStats TakePaneStats() { return sink_.TakeStats(); }
  // Pictures of the pane's camera replaced before they were shown (benchmark).
  int64_t PicturesSkipped() const { return sink_.PicturesSkipped(); }
  // The front picture as painted last (tests); null before the first one.
  QImage FrontPicture() const;

  int PaneIndex() const { return index_; }
  // The camera the pane shows, or null.  Any thread.
  CMyCamera* Camera() const { return camera_; }
  // The session the pane watches, or null.  Any thread; valid while the
  // caller holds the pane's camera (the grid worker, or under cameraUse_).
  CameraSession* Session() const { return session_; }

  // --- ICameraView
  int ViewIndex() const override { return index_; }
  void SetSession(CameraSession* session) override;
  void SessionAttached() override;
  void SessionDetached() override;
  void PictureArrived() override { sink_.PictureArrived(); }
  void FiguresChanged() override { sink_.Wake(); }
  void ConnectionChanged() override;
  void SpeakerFailed() override;
  void MicrophoneFailed(bool busy) override;
  void SettingsArrived() override;
  void ConnectionLostWhileRecording() override { StopRecordingNow(); }
  void RecordingStoppedByError(int error) override;

  // --- an ONVIF camera's controls (PaneCameraControl.cpp), UI thread
  void SetCameraControls(onvifcam::CameraControls* controls) { controls_ = controls; }
  // The control of the pane's ONVIF camera, made at first use; null for
  // any other camera.  Its failures show on the HUD.
  onvifcam::CameraControl* OnvifControl();
  // A press on the move pad or a camera key (onvifcam::MoveDirection): true
  // when the pane's camera takes it, an ONVIF camera not known to lack PTZ.
  bool StartCameraMove(int direction);
  // The hold ends: the release, the pane deselected, the camera offline or
  // gone from the pane.  Nothing when the pane's camera is not moving.
  void StopCameraMove();

  // Any thread: the pane's own pointer as the worker's lParam.
  intptr_t AsParam() const { return reinterpret_cast<intptr_t>(this); }

  // The user chose a quality with the button: automatic quality leaves the
  // pane's camera alone until it is closed.  Any thread; the exchange (a
  // camera moving between panes takes its choice along) on the worker.
  bool QualityPinned() const { return qualityPinned_; }
  void ExchangeQualityPin(CVideoWnd& other);

 signals:
  // The grid turns a click into a selection and a double click into zoom.
  void clickedPane(int index);
  void doubleClickedPane(int index);
  // The pane's menu asks the grid to show or hide every pane's statistics.
  void statisticsToggleRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Drops of cameras and panes (PaneDrop.h).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Drawing thread.
  void DrawPicture();
  // Any thread.
  void ScheduleRepaint();
  void RefreshQualityTip();
  void StopQualityHoldTimer();
  void RecordingChanged(bool recording);
  void PostToWorker(unsigned int message);

  // UI thread.
  void LayOutButtons();
  void ApplyButtonState();
  void UpdatePictureTarget();
  void PaintTitleBar(class QPainter& painter, CMyCamera* camera, bool connected);
  void PaintRecordingOverlay(class QPainter& painter, CMyCamera& camera);
  void SetTipLater(int buttonId, int textId);
  void SetTipTextLater(int buttonId, const QString& text);
  // Drags this pane's camera towards another pane (runs Qt's drag loop).
  void StartPaneDrag();
  // Statistics, zoom and the reconnecting notice (PaneOverlays.cpp).
  void OverlaysFollowCamera(bool attached);  // any thread
  void PaintOverlays(class QPainter& painter, CMyCamera* camera);
  void PaneClockTick();
  void SampleStatistics(int64_t nowUs);
  void ApplyZoom();
  bool PanWithMouse(QMouseEvent* event);
  // Talk gestures and the sound overlay (PaneTalk.cpp).
  void SpeakButtonPressed();
  void SpeakButtonReleased();
  void ApplyTalkAction(PanePushToTalk::Action action);
  void PaintSoundOverlay(class QPainter& painter, CMyCamera& camera);

  const int index_;
  ShellActions* const shell_;
  const ProcessState& state_;
  const PaneArt& art_;  // the shared pictures, looked up once rather than at every paint
  CCameraList& cameras_;
  std::atomic<CameraSession*> session_{nullptr};
  std::atomic<CMyCamera*> camera_{nullptr};
  // Held shared by the drawing thread, paintEvent, button clicks and the
  // recording tick while they use the camera they loaded; SetSession takes it
  // exclusively once after the change,
  // so a camera is never deleted under a paint (the worker deletes cameras
  // right after detaching them).  Nothing holding it waits for another thread.
  mutable std::shared_mutex cameraUse_;
  std::atomic<bool> toolbarShown_{true};
  std::atomic<bool> selected_{false};
  std::atomic<bool> zoomed_{false};
  std::atomic<bool> underSideButtons_{false};
  std::atomic<bool> buttonsNeedLayout_{true};
  std::atomic<bool> repaintPending_{false};
  std::atomic<bool> settingsWindowOpen_{false};
  std::atomic<int> qualityChoice_{-1};
  std::atomic<int> lastQualityTip_{0};
  std::atomic<bool> qualityPinned_{false};

  // UI thread only.
  PaneRect rect_;
  bool tooltipsAdded_ = false;
  int laidOutTitleWidth_ = -1;
  bool mouseOver_ = false;
  QTimer qualityHold_;
  std::vector<CSkinButton*> buttons_;  // children; Qt parent owns them
  DragStartTracker dragStart_;
  bool statisticsShown_ = false;
  PaneStatsOverlay statsOverlay_;
  CaptureLatency latency_;  // the capture-to-screen figure across camera clock steps
  int64_t statsSampledUs_ = 0;
  PaneZoom zoom_;
  std::optional<QPointF> panFrom_;  // while the left button drags a zoomed picture
  int64_t noticeSecond_ = -1;       // the reconnecting notice's second as last painted
  PictureGapLog pictureGaps_;
  // Runs while the pane shows a camera: the notice's clock and the statistics' sampling.
  QTimer paneClock_;

  ReconnectCounter reconnects_;  // updated by the status thread

  PaneVideoSink sink_;
  PaneRecording recording_;
  std::unique_ptr<IPaneRenderer> renderer_;  // never null
  // Runs while the pane shows a camera: SetSession starts and stops it.
  DrawingThread drawing_;

  PanePushToTalk pushToTalk_;  // UI thread
  QPointer<onvifcam::CameraControls> controls_;  // UI thread
  std::string movingUid_;  // UI thread: the camera a hold from this pane moves
  std::atomic<int> micNotice_{0};  // text id of the microphone notice
  std::atomic<int64_t> micNoticeUntilMs_{0};
};
