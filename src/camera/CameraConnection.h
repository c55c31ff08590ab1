#pragma once
// The one-second reconnection poll over the cameras that views show.
#include <functional>

class CCameraList;

// One tick of the reconnection poll over every camera of the list, in list
// order.  keepRunning is asked before each camera: the account switch stops
// the poll before it deletes the cameras, and the walk then ends.  The
// stops and connects it decides run after the walk, outside the list lock.
// Grid worker thread (never the user-interface thread: a stop joins the
// camera's threads).
void ReconnectPollTick(CCameraList& list, const std::function<bool()>& keepRunning);
