#pragma once
// The registry of open camera sessions, one per camera: the application
// creates it and hands it down (Services), and views are attached to cameras
// and detached from them only through it.  The first view of a camera opens
// its session; the last one to leave closes it, unless the camera only moves
// between views (keep), in which case the session and its link, recording
// and sound go on until the next view takes it.  It also runs the one-second
// reconnection poll and reaches the command channel's pending entries for
// the grid.  One status thread of its own serves the status messages of
// every session (each session has a mailbox on it).
//
// Threads: Attach, Detach and RunReconnectPoll on the grid worker (or the
// user-interface thread at exit): they wait for camera threads.  Find,
// OpenCount and the pending-command calls from any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "camera/CameraSession.h"
#include "camera/CameraView.h"
#include "util/MessageThread.h"

class CCameraList;
class CMyCamera;
class CommandChannel;

class CameraSessions {
 public:
  // cameras: the list the reconnection poll walks; it outlives the
  // registry.  commands: null keeps no pending commands.
  CameraSessions(CCameraList& cameras, CommandChannel* commands);
  // Closes every session still open.  Before the cameras are deleted.
  ~CameraSessions();
  CameraSessions(const CameraSessions&) = delete;
  CameraSessions& operator=(const CameraSessions&) = delete;

  // view shows camera from now on; a view that showed another camera lets it
  // go first (with the same keep).  keep: the camera only moves between
  // views, its session is open already and stays as it is.
  void Attach(ICameraView& view, CMyCamera& camera, bool keep);
  // view shows nothing any more.  Unless keep, the camera's session closes
  // when no other view watches it.
  void Detach(ICameraView& view, bool keep);

  // Two views exchange what they show (a camera moving between panes),
  // without any session noticing more than its views changing.
  void Exchange(ICameraView& a, ICameraView& b);

  // The open session of camera, or null.
  CameraSession* Find(const CMyCamera& camera) const;
  size_t OpenCount() const;

  // One tick of the reconnection poll over the camera list; keepRunning is asked
  // before each camera.
  void RunReconnectPoll(const std::function<bool()>& keepRunning);
  // The command channel's pending entries: expire the old ones, drop one
  // camera's, or empty them all.
  void SweepPendingCommands();
  void DropPendingCommands(CMyCamera& camera);
  void ClearPendingCommands();

 private:
  CCameraList& cameras_;
  CommandChannel* const commands_;
  mutable std::mutex mutex_;  // guards the two maps (never held while a session opens or closes)
  std::map<int64_t, std::unique_ptr<CameraSession>> sessions_;  // by camera serial
  std::map<ICameraView*, CameraSession*> watching_;             // what each view shows
  // The sessions' status thread; the destructor closes every session before it ends.
  CMessageThread status_;
};
