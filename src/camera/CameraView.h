#pragma once
// What a camera session tells the views that watch it: a pane of the grid
// today, a second window or the playback timeline later.  A view subscribes
// to a session through the registry (CameraSessions.h) and learns of new
// pictures, changes of state and the camera's failures; it takes the
// pictures themselves from the session's picture slot when it draws.
//
// Threads: every member is called from a library thread or the session's
// status thread, while the session holds its list of views (so a view that
// has unsubscribed is never called again).  Implementations touch only
// atomics, hand anything for a widget to the user-interface thread as a
// queued call, and never block or call back into the session.
class CameraSession;

class ICameraView {
 public:
  virtual ~ICameraView() = default;

  // Where the view stands in the grid (the camera records it as the index of
  // its pane); -1 for a view outside the grid.  Fixed for the view's life.
  virtual int ViewIndex() const = 0;

  // The registry changes the session the view shows (null: none).  Called on
  // the thread that subscribes (the grid worker) before SessionAttached and
  // after SessionDetached; the view keeps the pointer in an atomic.
  virtual void SetSession(CameraSession* session) = 0;
  // The view now shows SetSession's session, whose link is set up.
  virtual void SessionAttached() = 0;
  // The view shows nothing any more; the session is closed unless another
  // view watches it or it only moves between views.
  virtual void SessionDetached() = 0;

  // A new picture is in the session's slot (the newest one wins).
  virtual void PictureArrived() = 0;
  // The stream's figures (size, rates, battery, signal) changed.
  virtual void FiguresChanged() {}
  // The camera's connected state changed, or a camera that is down is still
  // trying (every tenth reconnection attempt).
  virtual void ConnectionChanged() = 0;
  // Sound could not be played or captured: listening or speaking is off.
  virtual void SpeakerFailed() {}
  // busy: a microphone exists but would not open; else none was found.
  virtual void MicrophoneFailed(bool /*busy*/) {}
  // The link went down under a running recording: the view that started it
  // stops it as its record button does.
  virtual void ConnectionLostWhileRecording() {}
  // The library ended the recording after a write error (errno; the file is
  // kept up to its last whole fragment).
  virtual void RecordingStoppedByError(int /*error*/) {}
  // The camera's settings record arrived while no settings window took it:
  // the settings window is to open.
  virtual void SettingsArrived() {}
};
