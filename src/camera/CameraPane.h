#pragma once
// What the camera layer needs of a video pane.  CVideoWnd implements it; the
// camera layer attaches and detaches cameras, runs the pane's status thread
// and routes command answers through it without knowing any widget.
//
// Threads: every member may be called from the worker thread, the status
// thread and library threads; implementations hand anything that touches a
// widget to the user-interface thread as a queued call and never block on it.
#include <cstdint>
#include <functional>
#include <vector>

#include "camera/MessageThread.h"
#include "videolib/VelmorVideoSDK.h"

class CMyCamera;

// The pane's own library callbacks.  Their user value is the ICameraPane*
// (converted to void*), so a callback casts it back to ICameraPane first.
struct PaneCallbacks {
  PFN_OnRecvVideoPicture videoPicture = nullptr;
  PFN_OnRecvVideoFrameInfo videoFrameInfo = nullptr;
  PFN_OnRecvAudioSampleData audioSampleData = nullptr;
};

// Messages the camera layer posts to the grid worker.
constexpr unsigned int kWorkerSpeakerFailed = 0x80F;  // lParam: pane; turns listening off
constexpr unsigned int kWorkerMicFailed = 0x810;      // lParam: pane; turns speaking off
constexpr unsigned int kWorkerOpenSettings = 0x80B;   // lParam: pane; opens its settings window

class ICameraPane {
 public:
  virtual ~ICameraPane() = default;

  virtual int PaneIndex() const = 0;  // never negative
  virtual VELMOR_PICTURE PictureObject() const = 0;
  // The camera the pane shows, or null.  The pointer is read by the status
  // thread and library threads while attach and detach change it, so the
  // implementation keeps it in an atomic.
  virtual CMyCamera* Camera() const = 0;
  virtual void SetCamera(CMyCamera* camera) = 0;

  // The pane's status thread object; the camera layer starts and stops it.
  virtual CMessageThread& StatusThread() = 0;
  virtual PaneCallbacks Callbacks() const = 0;

  // Picture pump for the decoded-queue mode: start when not running; stop
  // clears its run flag and waits for it.
  virtual void StartPicturePump() = 0;
  virtual void StopPicturePump() = 0;

  virtual void RefreshQualityTip() = 0;
  virtual void ResetQualityChoice() = 0;  // back to "automatic"
  virtual void StopQualityHoldTimer() = 0;
  virtual void ClearHasPicture() = 0;
  virtual void MarkButtonsForLayout() = 0;
  virtual void RequestRepaint() = 0;  // 0x80A to the drawing thread
  virtual void StopRecording() = 0;   // a running recording, as the record button does
  // The library ended the recording after a write error (errno; the file is
  // kept up to its last whole fragment): show it stopped, and let all-day
  // recording wait before it tries again.
  virtual void RecordingStoppedByError(int error) = 0;

  // Posts to the settings window's answer thread when the pane has an open
  // settings window whose thread runs; false when it has none.
  virtual bool PostToSettingsWindow(ThreadMessage message) = 0;
  // Posts to the grid worker thread (0x80B, 0x80F, 0x810 with the pane).
  virtual void PostToWorker(unsigned int message) = 0;
};

// The panes by index, for the command sweep.  A pane registers itself when it
// is created and unregisters before it is destroyed.
void RegisterPane(ICameraPane* pane);
void UnregisterPane(ICameraPane* pane);
// Runs use(pane) under the registry lock when a pane has that index; false
// when none has (the index is outside the panes).
bool WithPane(int index, const std::function<void(ICameraPane&)>& use);
