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

#include "util/MessageThread.h"
#include "videolib/VelmorVideoSDK.h"

class CMyCamera;

// The pane's own library callbacks.  Their user value is the ICameraPane*
// (converted to void*), so a callback casts it back to ICameraPane first.
struct PaneCallbacks {
  PFN_OnRecvVideoPicture videoPicture = nullptr;
  PFN_OnRecvVideoFrameInfo videoFrameInfo = nullptr;
  PFN_OnRecvAudioSampleData audioSampleData = nullptr;
};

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

  // --- Camera events.  The camera layer reports what happened; the pane
  // decides what that changes on screen and whom else it tells.
  // SetCamera(camera) has run and the connection is set up.
  virtual void CameraAttached() = 0;
  // SetCamera(nullptr) has run; the camera is closed unless it moved on.
  virtual void CameraDetached() = 0;
  // The camera's connected state changed, or a disconnected camera is still
  // trying (every tenth reconnection attempt).
  virtual void ConnectionChanged() = 0;
  // Sound could not be played or captured: listening or speaking is off.
  virtual void SpeakerFailed() = 0;
  // busy: a microphone exists but would not open; else none was found.
  virtual void MicrophoneFailed(bool busy) = 0;
  // A settings record arrived (and is stored) while no settings window took
  // it: the pane's settings window is to open.
  virtual void SettingsArrived() = 0;
  // The connection went down under a running recording: stop it as the
  // record button does.
  virtual void ConnectionLostWhileRecording() = 0;
  // The library ended the recording after a write error (errno; the file is
  // kept up to its last whole fragment): show it stopped, and let all-day
  // recording wait before it tries again.
  virtual void RecordingStoppedByError(int error) = 0;

  // Posts to the settings window's answer thread when the pane has an open
  // settings window whose thread runs; false when it has none.
  virtual bool PostToSettingsWindow(ThreadMessage message) = 0;
};

// The panes by index, for the command sweep.  A pane registers itself when it
// is created and unregisters before it is destroyed.
void RegisterPane(ICameraPane* pane);
void UnregisterPane(ICameraPane* pane);
// Runs use(pane) under the registry lock when a pane has that index; false
// when none has (the index is outside the panes).
bool WithPane(int index, const std::function<void(ICameraPane&)>& use);

// The other way round: what the grid asks of the camera layer, so that the
// grid knows cameras only as ICameraPane events and these requests.
// CameraLinks implements it; the application hands it to the grid.
//
// Threads: Attach, Detach and RunReconnectPoll on the grid worker (or the
// user-interface thread at exit): they wait for camera threads.  The
// pending-command calls from any thread.
class ICameraLinks {
 public:
  virtual ~ICameraLinks() = default;
  // See AttachCamera / DetachCamera in CameraConnection.h.
  virtual void Attach(ICameraPane& pane, CMyCamera& camera, bool keep) = 0;
  virtual void Detach(ICameraPane& pane, bool keep) = 0;
  // One tick of the reconnection poll over cameraList; keepRunning is asked
  // before each camera.
  virtual void RunReconnectPoll(const std::function<bool()>& keepRunning) = 0;
  // The command channel's pending entries: expire the old ones, drop one
  // camera's, or empty them all.
  virtual void SweepPendingCommands() = 0;
  virtual void DropPendingCommands(CMyCamera& camera) = 0;
  virtual void ClearPendingCommands() = 0;
};
