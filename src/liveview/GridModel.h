#pragma once
// What the grid worker's actions read and change: the grid, its panes and
// the cameras they show.  CVideoWndManager implements it for the program;
// tests implement it with plain records, so every decision of the worker is
// checked without widgets or a video library.
//
// Threads: only the grid worker calls these.  Whatever must run on the
// user-interface thread (widgets, timers, dialogs) the implementation hands
// over as a queued call and never waits for.
#include <cstdint>

class CMyCamera;

// The few facts about a camera that the worker's rules look at.
struct CameraFacts {
  bool hasUid = false;
  bool inPane = false;
  int videoWndIndex = -1;
  bool listening = false;
  bool speaking = false;
};

class IGridModel {
 public:
  virtual ~IGridModel() = default;

  // --- the grid
  virtual int LayoutCount() const = 0;
  virtual int SelectedIndex() const = 0;
  // Moves the selected flag and index and repaints both panes.
  virtual void SelectPane(int index) = 0;
  // Places the panes of `layoutCount` (a known count) in the grid; the
  // implementation may do it later on the user-interface thread.
  virtual void LayOut(int layoutCount) = 0;
  virtual void SetLayoutCount(int layoutCount) = 0;
  virtual void InvalidateView() = 0;
  virtual void PostToWorker(unsigned int message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void MouseMovedOverPane(int index) = 0;
  virtual CMyCamera* TalkingCamera() const = 0;
  virtual void SetTalkingCamera(CMyCamera* camera) = 0;

  // --- the panes (index 0 to 31)
  // -1 when `pane` is not one of the grid's panes.
  virtual int PaneIndexOf(intptr_t pane) const = 0;
  virtual CMyCamera* PaneCamera(int index) const = 0;
  virtual void Attach(int index, CMyCamera* camera, bool keep) = 0;
  virtual void Detach(int index, bool keep) = 0;
  // Exchanges the two panes' cameras and picture objects and repaints both.
  virtual void ExchangePanes(int a, int b) = 0;
  // 1 when the pane has a camera with a library object, else 0.
  virtual int Snapshot(int index) = 0;
  // -1 no camera or already in that state, 0 stopped or failed, 1 started, 2 refused.
  virtual int Record(int index, bool start) = 0;
  // The pane's own button handlers: they post the matching stop or start
  // back to the worker, so the change happens as a later message.
  virtual void PressListenButton(int index) = 0;
  virtual void PressSpeakButton(int index) = 0;
  // Whether the pane has a settings window (or a request for one) open.
  virtual bool HasSettingsWindow(int index) const = 0;
  virtual void OpenSettingsWindow(int index) = 0;

  // --- the cameras
  // Messages carry cameras as identities, never as addresses: a message may
  // arrive after its camera was removed, and a new camera may sit where the
  // removed one was.  CameraFromParam is null for a camera that is gone.
  virtual CMyCamera* CameraFromParam(intptr_t param) const = 0;
  virtual intptr_t ParamOf(const CMyCamera* camera) const = 0;
  virtual CameraFacts Facts(const CMyCamera* camera) const = 0;
  // Each sets the flag and starts or stops the sound in the library.
  virtual void SetSpeaking(CMyCamera* camera, bool on) = 0;
  virtual void SetListening(CMyCamera* camera, bool on) = 0;
  virtual void MarkTreeItemClosed(CMyCamera* camera) = 0;
  virtual void StoreVideoWndIndex(CMyCamera* camera, int index) = 0;
  // Drops the camera's pending commands, takes it out of the camera list and deletes it.
  virtual void RemoveCamera(CMyCamera* camera) = 0;
  virtual void ShowError(int textId) = 0;

  // --- services started from the worker
  virtual void StartReconnectPoll() = 0;
  // One tick of the reconnection poll, run here so that its stops and
  // connects never wait on the user-interface thread; the panes' all-day
  // recording runs right after it.
  virtual void RunReconnectPoll() = 0;
  virtual void StartUpdateCheck(int kind) = 0;
  // Account switch, first half: stop the poll, clear the pending commands,
  // the stored device list and the account's password, delete every camera (panes already detached),
  // and ask the user-interface thread to hide the main window, empty the tree
  // and run the login dialog; that thread posts WM_GRID_ACCOUNT_SWITCHED.
  virtual void StopReconnectPoll() = 0;
  virtual void ClearAccountRecords() = 0;
  virtual void DeleteAllCameras() = 0;
  virtual void RequestLogin() = 0;
  // Second half, by the dialog's outcome.
  virtual void SignedInAgain() = 0;     // refill the tree, show the main window maximised
  virtual void ForgetPassword() = 0;    // the user left: keep only the account name
  virtual void MinimiseMainWindow() = 0;

  // --- automatic stream quality (AutoQuality.h): one look at every shown
  // camera, asking for HD or SD where the rules say so.
  virtual void ApplyAutoQuality() {}

  // --- the user asked for a camera that is already shown ("All Camera
  // Start"): a camera in an outage is tried again now instead of at its
  // next scheduled attempt.
  virtual void RetryCamera(CMyCamera* /*camera*/) {}
};
