#include "camera/CameraConnection.h"

#include <vector>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/VideoLibraryApi.h"

namespace {

// Whether the library's attempt still runs and so retries by itself; a
// stopped attempt (0) or one ended for good (12, 13, 15) needs the poll.
bool AttemptRuns(int linkState) {
  return linkState != CONNECTION_STATE_NONE && linkState != CONNECTION_STATE_WRONG_PASSWORD &&
         linkState != CONNECTION_STATE_UNKNOWN_UID &&
         linkState != CONNECTION_STATE_IDENTITY_CHANGED;
}

}  // namespace

void ReconnectPollTick(CCameraList& list, const std::function<bool()>& keepRunning) {
  VideoLibraryApi& api = CameraApi();
  // Decided under the list lock, carried out after it: a stop waits for the
  // camera's threads, and nobody else should wait for the list meanwhile.  A
  // handle released in between only makes its call do nothing.
  struct Action {
    VELMOR_HANDLE handle;
    bool connect;  // else stop
  };
  std::vector<Action> actions;
  list.ForEach([&](CMyCamera& c) {
    if (keepRunning && !keepRunning()) return false;
    if (c.videoWndIndex < 0) {
      c.reconnectCounter = 0;
      return true;
    }
    if (c.recording) c.recordSeconds += 1;
    if (VELMOR_HANDLE h = c.cameraHandle.load(); h && !AttemptRuns(api.connectionStateOfChannel(h, 0))) {
      // Stopped or ended for good: stop at once, connect two ticks later and
      // again every 31 ticks while it stays down.  A running attempt is left
      // to the library's schedule; its status messages mark the camera.
      if (c.reconnectCounter == 0) actions.push_back({h, false});
      if (c.reconnectCounter != 0) {
        if (c.connected == 0 && c.reconnectCounter == 2) {
          actions.push_back({h, true});
        } else if (c.reconnectCounter > 30) {
          c.reconnectCounter = 0;
          actions.push_back({h, false});
        }
      }
    }
    c.reconnectCounter = c.connected ? 0 : c.reconnectCounter + 1;
    return true;
  });
  for (const Action& a : actions) {
    if (a.connect) {
      api.cameraConnect(a.handle);
      api.cameraStart(a.handle, 0);
    } else {
      api.cameraStopAndDisconnect(a.handle);
    }
  }
}
