#pragma once
// Opening and closing a camera's connection in a pane, the pane's status
// thread, and the one-second reconnection poll.
#include <functional>

#include "camera/CameraPane.h"
#include "util/MessageThread.h"

class CMyCamera;
class CCameraList;

// Status thread messages.
constexpr unsigned int kStatusQuit = 0x400;

// Shows camera in pane.  keep: the camera only moves between panes and keeps
// its connection, recording and sound; its callbacks follow it to this pane.
// Worker thread (or the user-interface thread at exit).
void AttachCamera(ICameraPane& pane, CMyCamera& camera, bool keep);

// Takes the pane's camera out.  Unless keep, the connection is closed, the
// library object released, the settings copy freed and the camera's pending
// commands dropped.  Waits for the status thread and the picture pump.
void DetachCamera(ICameraPane& pane, bool keep);

// One message of a pane's status thread (0x400 to 0x404); false ends the
// thread.  Exposed for tests; the status thread calls it.
bool HandleStatusMessage(ICameraPane& pane, const ThreadMessage& message);

// One tick of the reconnection poll over every camera of the list, in list
// order.  keepRunning is asked before each camera: the account switch stops
// the poll before it deletes the cameras, and the walk then ends.  The
// stops and connects it decides run after the walk, outside the list lock.
// Grid worker thread (never the user-interface thread: a stop joins the
// camera's threads).
void ReconnectPollTick(CCameraList& list, const std::function<bool()>& keepRunning);
