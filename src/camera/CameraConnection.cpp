#include "camera/CameraConnection.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "camera/VideoLibraryApi.h"
#include "strings/Hud.h"
#include "strings/TextIds.h"

namespace {

// Whether the library's attempt still runs and so retries by itself; a
// stopped attempt (0) or one ended for good (12, 13, 15) needs the poll.
bool AttemptRuns(int linkState) {
  return linkState != CONNECTION_STATE_NONE && linkState != CONNECTION_STATE_WRONG_PASSWORD &&
         linkState != CONNECTION_STATE_UNKNOWN_UID &&
         linkState != CONNECTION_STATE_IDENTITY_CHANGED;
}

// A full disk has its own text; any other write error (EIO, a file system that
// went read-only) would be misread as "free some space".
int RecordingFailureText(int error) {
  return error == ENOSPC || error == EDQUOT ? TextId::kDiskFullRecordingStopped
                                            : TextId::kRecordingWriteFailed;
}

// Applies a connection-status record to the pane's camera.
void HandleConnectStatus(ICameraPane& pane, CMyCamera& camera, const CameraConnectStatus& r) {
  VideoLibraryApi& api = CameraApi();
  VELMOR_HANDLE h = camera.cameraHandle.load();
  const int before = camera.connected;
  // Device reports carry battery, link type and signal; the pane shows them.
  VelmorDeviceInfo device{};
  if (h && api.getDeviceInfo(h, &device)) {
    camera.batteryLevel = device.battery;
    camera.networkType = device.networkType;
    camera.signalValue = device.signal;
  }
  if (r.statusKind == STATUS_KIND_CONNECTION) {
    const int changed = r.linkState == CONNECTION_STATE_IDENTITY_CHANGED ? 1 : 0;
    if (camera.identityChanged.exchange(changed) != changed) pane.ConnectionChanged();
  }
  if (r.linkState != CONNECTION_STATE_CONNECTED) camera.connected = 0;
  if (h && r.channelState != CHANNEL_STATE_RUNNING) {
    camera.connected = 0;
  } else if (r.statusKind != STATUS_KIND_CONNECTION) {
    return;  // a device report: only a lost link above may clear the state
  }
  bool up = r.channelState == CHANNEL_STATE_RUNNING && h &&
            api.connectionStateOfChannel(h, 0) == CONNECTION_STATE_CONNECTED;
  camera.connected = up ? 1 : 0;
  if (up) {
    if (camera.firmwareVersion == 0 || camera.firmwareVersion < device.firmwareVersion)
      camera.firmwareVersion = device.firmwareVersion;
    camera.reconnectCounter = 0;
    api.cameraStartShow(h, 0);
  }
  // A lost link, a time-out or a refusal leaves the attempt running: the
  // library retries on its own schedule (fast at first, then backing off),
  // which a stop here would start over every time.
  if (camera.connected != before || (camera.connected == 0 && camera.reconnectCounter % 10 == 0))
    pane.ConnectionChanged();
}

}  // namespace

bool HandleStatusMessage(ICameraPane& pane, const ThreadMessage& m) {
  if (m.message == kStatusQuit) return false;
  CMyCamera* camera = pane.Camera();
  if (!camera) return false;  // the pane no longer shows a camera
  const int was = camera->connected;
  switch (m.message) {
    case VELMOR_MSG_CONNECT_STATUS:
      if (m.data.size() >= sizeof(CameraConnectStatus)) {
        CameraConnectStatus r;
        std::memcpy(&r, m.data.data(), sizeof r);
        HandleConnectStatus(pane, *camera, r);
      }
      break;
    case VELMOR_MSG_SPEAKER_FAILED:
      ShowHudError(TextId::kSpeakerFailed);
      pane.SpeakerFailed();
      break;
    case VELMOR_MSG_MIC_FAILED:
      ShowHudError(TextId::kMicrophoneFailed);
      pane.MicrophoneFailed(m.wParam == MIC_FAILURE_BUSY);
      break;
    case VELMOR_MSG_RECORD_FAILED:
      ShowHudError(RecordingFailureText(int(m.wParam)));
      pane.RecordingStoppedByError(int(m.wParam));
      break;
    default:
      break;
  }
  if (was == 1 && camera->connected == 0 && camera->recording) pane.ConnectionLostWhileRecording();
  return true;
}

void AttachCamera(ICameraPane& pane, CMyCamera& camera, bool keep) {
  VideoLibraryApi& api = CameraApi();
  pane.SetCamera(&camera);
  if (!keep) {
    camera.recording = camera.listening = camera.speaking = 0;
    camera.pictureWidth = camera.pictureHeight = 0;
    camera.bitRate1 = camera.bitRate2 = 0;
    camera.networkType = camera.batteryLevel = 0;
    if (!camera.cameraHandle && camera.local) {
      // A local camera may have no password at all.
      const std::string name = camera.DeviceName();
      const std::string password = camera.ConnectPassword();
      const LocalCameraUrls& urls = *camera.local;
      camera.cameraHandle = api.createLocalCameraObj(name.c_str(), urls.mainUrl.c_str(),
                                                     urls.secondUrl.c_str(), urls.user.c_str(),
                                                     password.c_str());
      camera.usingSecondStream = 0;
    } else if (!camera.cameraHandle && !camera.uid.empty() && !camera.devicePass.empty()) {
      std::string name = camera.DeviceName();
      camera.cameraHandle =
          api.createCameraObj(name.c_str(), camera.uid.c_str(), camera.devicePass.c_str());
    }
  }
  camera.videoWndIndex = pane.PaneIndex();
  camera.inPane = 1;
  if (VELMOR_HANDLE h = camera.cameraHandle.load()) {
    CMessageThread& status = pane.StatusThread();
    if (!status.Running())
      status.Start([&pane](const ThreadMessage& m) { return HandleStatusMessage(pane, m); });
    void* user = static_cast<void*>(&pane);
    PaneCallbacks cb = pane.Callbacks();
    api.regConnectStatus(h, status.Id());
    api.regCameraExtraMsg(h, status.Id());
    api.regVideoPicture(h, cb.videoPicture, user);
    api.regVideoFrameInfo(h, cb.videoFrameInfo, user);
    api.regIOCtrl(h, &OnRecvIOCtrl, user);
    api.regAudioSampleData(h, cb.audioSampleData, user);
    if (api.getDecodedQueue(h)) pane.StartPicturePump();
    if (!keep) {
      api.cameraConnect(h);
      api.cameraStart(h, 0);
    }
  }
  pane.CameraAttached();
}

void DetachCamera(ICameraPane& pane, bool keep) {
  CMyCamera* camera = pane.Camera();
  VideoLibraryApi& api = CameraApi();
  const bool close = camera && !keep;
  VELMOR_HANDLE h = close ? camera->cameraHandle.load() : nullptr;
  if (h) {
    CMessageThread& status = pane.StatusThread();
    status.Post(ThreadMessage{kStatusQuit, 0, 0, {}});
    status.Join();
    pane.StopPicturePump();
    ClearCameraCallbacks(h);
    api.stopRecording(h);
    api.cameraStopAndDisconnect(h);
    api.setDecodedQueue(h, 0);
  }
  // Nothing of the library reaches the pane any more: the pane lets the
  // camera go before the camera's records are cleared, so it never shows a
  // camera that is half closed.
  pane.SetCamera(nullptr);
  pane.CameraDetached();
  if (close) {
    camera->cameraHandle = nullptr;
    api.releaseCameraObj(&h);
    camera->connected = camera->recording = camera->listening = camera->speaking = 0;
    camera->reconnectCounter = camera->recordSeconds = 0;
    camera->FreeSettings();
    camera->videoWndIndex = -1;
    camera->inPane = 0;
    api.pictureFreeData(pane.PictureObject());
    if (camera->commands) camera->commands->DropPendingCommands(camera->uid);
  }
}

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
