/*
 * Runs one camera's link to the video library. Open creates the library object when needed, opens
 * the status mailbox, registers the picture, frame and answer callbacks with this session as user
 * value, then connects and starts. Close closes the mailbox first, then detaches the callbacks,
 * stops and releases the object and resets the camera's live state. Status messages reach
 * HandleStatusMessage on the status thread, and library callbacks arrive on library threads. Both
 * update the camera record and then tell each subscribed view through ForEachView under
 * viewsMutex_.
 */
#include "camera/CameraSession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "camera/CMyCamera.h"
#include "camera/CameraView.h"
#include "camera/CommandChannel.h"
#include "camera/VideoLibraryApi.h"
#include "strings/TextIds.h"
#include "strings/Hud.h"
#include "util/Log.h"
#include "util/LogLimit.h"

namespace {

// A full disk has its own text; any other write error (EIO, a file system that
// went read-only) would be misread as "free some space".
int RecordingFailureText(int error) {
  return error == ENOSPC || error == EDQUOT ? TextId::kDiskFullRecordingStopped
                                            : TextId::kRecordingWriteFailed;
}

// RegisterCallbacks passes this session as the user value, so every callback casts it back here.
CameraSession* FromUser(void* user) { return static_cast<CameraSession*>(user); }

}  // namespace

CameraSession::CameraSession(CMyCamera& camera, CMessageThread* status)
    : camera_(camera), pictures_(std::make_shared<videolib::PictureSlot>()), status_(status) {}

CameraSession::~CameraSession() {
  // A session that was never opened, or is closed already, leaves the library untouched.
  if (open_) Close();
}

void CameraSession::Subscribe(ICameraView& view) {
  std::lock_guard<std::mutex> lock(viewsMutex_);
  // A view subscribed twice is kept once, so it is told each event once.
  if (std::find(views_.begin(), views_.end(), &view) == views_.end()) views_.push_back(&view);
}

void CameraSession::Unsubscribe(ICameraView& view) {
  std::lock_guard<std::mutex> lock(viewsMutex_);
  // Removes the view wherever it appears; an unknown view changes nothing.
  views_.erase(std::remove(views_.begin(), views_.end(), &view), views_.end());
}

size_t CameraSession::ViewCount() const {
  std::lock_guard<std::mutex> lock(viewsMutex_);
  return views_.size();
}

void CameraSession::ForEachView(const std::function<void(ICameraView&)>& tell) {
  std::lock_guard<std::mutex> lock(viewsMutex_);
  for (ICameraView* view : views_) tell(*view);
}

bool CameraSession::Statistics(VelmorCameraStats* stats) const {
  VELMOR_HANDLE h = camera_.cameraHandle.load();
  // With no handle the library is not called and false is returned.
  return h && apiCameraGetStats(h, stats);
}

void CameraSession::SoundLevels(int* microphone, int* heard) const {
  *microphone = 0;
  *heard = 0;
  // The outputs are zeroed first, so they read 0 when the camera has no handle.
  if (VELMOR_HANDLE h = camera_.cameraHandle.load()) apiCameraGetSoundLevels(h, microphone, heard);
}

void CameraSession::Open() {
  if (open_) return;
  // The flag is set before the handle checks, so a camera that gets no library object still counts
  // as open, and a second Open does nothing until Close.
  open_ = true;
  VideoLibraryApi& api = CameraApi();
  CMyCamera& camera = camera_;
  // Figures from a previous link are reset until new reports arrive.
  camera.recording = camera.listening = camera.speaking = 0;
  camera.pictureWidth = camera.pictureHeight = 0;
  camera.bitRate1 = camera.bitRate2 = 0;
  camera.networkType = camera.batteryLevel = 0;
  // An existing handle is reused as is. Local cameras take the URL constructor, and a cloud camera
  // without a uid or password gets no object, which leaves h null and the link unstarted.
  if (!camera.cameraHandle && camera.local) {
    // A local camera may have no password at all.
    const std::string name = camera.DeviceName();
    const std::string password = camera.ConnectPassword();
    const LocalCameraUrls& urls = *camera.local;
    camera.cameraHandle = api.createLocalCameraObj(name.c_str(), urls.mainUrl.c_str(),
                                                   urls.secondUrl.c_str(), urls.user.c_str(),
                                                   password.c_str());
    // A local link starts on the main stream, which OnFrameInfo reports as HD.
    camera.usingSecondStream = 0;
  } else if (!camera.cameraHandle && !camera.uid.empty() && !camera.devicePass.empty()) {
    const std::string name = camera.DeviceName();
    camera.cameraHandle = api.createCameraObj(name.c_str(), camera.uid.c_str(), camera.devicePass.c_str());
  }
  VELMOR_HANDLE h = camera.cameraHandle.load();
  if (!h) return;
  RegisterCallbacks(h);
  // The callbacks and the mailbox are in place before connect, so the first status and pictures
  // already have a receiver.
  api.cameraConnect(h);
  api.cameraStart(h, 0);
}

void CameraSession::RegisterCallbacks(VELMOR_HANDLE h) {
  VideoLibraryApi& api = CameraApi();
  // A mailbox is opened only while none is held (Close resets it to 0) and is keyed by this
  // session's address; without a status thread it stays 0, and that 0 is what the library gets.
  if (status_ && statusMailbox_ == 0) statusMailbox_ = status_->OpenMailbox(reinterpret_cast<uintptr_t>(this));
  void* user = static_cast<void*>(this);
  api.regConnectStatus(h, statusMailbox_);
  api.regCameraExtraMsg(h, statusMailbox_);
  // The library writes pictures into this shared slot; OnPicture only wakes the views.
  api.setPictureSlot(h, pictures_);
  api.regVideoPicture(h, &CameraSession::OnPicture, user);
  api.regVideoFrameInfo(h, &CameraSession::OnFrameInfo, user);
  api.regIOCtrl(h, &CameraSession::OnIOCtrl, user);
}

void CameraSession::Close() {
  if (!open_) return;
  open_ = false;
  VideoLibraryApi& api = CameraApi();
  CMyCamera& camera = camera_;
  VELMOR_HANDLE h = camera.cameraHandle.load();
  // No status of this camera is handled after this.
  if (const unsigned long mailbox = statusMailbox_.exchange(0)) status_->CloseMailbox(mailbox);
  if (h) {
    // The callbacks and the picture slot are detached before the stop and release, because the
    // session may be destroyed right after Close.
    ClearCameraCallbacks(h);
    api.setPictureSlot(h, nullptr);
    api.stopRecording(h);
    api.cameraStopAndDisconnect(h);
    // The handle is cleared before the release, so OnIOCtrl's handle check, Statistics and
    // SoundLevels stop using it; releaseCameraObj gets the local copy.
    camera.cameraHandle = nullptr;
    api.releaseCameraObj(&h);
  }
  camera.connected = camera.recording = camera.listening = camera.speaking = 0;
  camera.reconnectCounter = camera.recordSeconds = 0;
  camera.FreeSettings();
  // -1 and inPane 0 mark the camera as shown in no pane.
  camera.videoWndIndex = -1;
  camera.inPane = 0;
  pictures_->Free();
  // No answers can arrive now, so this camera's pending requests are dropped by uid.
  if (camera.commands) camera.commands->DropPendingCommands(camera.uid);
}

namespace {

// Applies a connection-status record to the session's camera.
void HandleConnectStatus(CameraSession& session, CMyCamera& camera, const CameraConnectStatus& r) {
  VideoLibraryApi& api = CameraApi();
  VELMOR_HANDLE h = camera.cameraHandle.load();
  // Kept so the end can tell whether this record changed the connected state.
  const int before = camera.connected;
  const auto changed = [&session] { session.ForEachView([](ICameraView& v) { v.ConnectionChanged(); }); };
  // Device reports carry battery, link type and signal; the views show them.
  VelmorDeviceInfo device{};
  // Battery, link type and signal are refreshed from every record, device reports included, before
  // the state checks.
  if (h && api.getDeviceInfo(h, &device)) {
    camera.batteryLevel = device.battery;
    camera.networkType = device.networkType;
    camera.signalValue = device.signal;
  }
  if (r.statusKind == STATUS_KIND_CONNECTION) {
    // identityChanged is 1 only while the latest connection record says IDENTITY_CHANGED; the
    // views are told whenever it flips either way.
    const int identity = r.linkState == CONNECTION_STATE_IDENTITY_CHANGED ? 1 : 0;
    if (camera.identityChanged.exchange(identity) != identity) changed();
  }
  // Either a link that is not connected or, with a handle, a channel that is not running clears
  // the state; a device report stops after these checks.
  if (r.linkState != CONNECTION_STATE_CONNECTED) camera.connected = 0;
  if (h && r.channelState != CHANNEL_STATE_RUNNING) {
    camera.connected = 0;
  } else if (r.statusKind != STATUS_KIND_CONNECTION) {
    return;  // a device report: only a lost link above may clear the state
  }
  // Up needs both the record's channel running and the library's own channel 0 state reported as
  // connected.
  const bool up = r.channelState == CHANNEL_STATE_RUNNING && h &&
                  api.connectionStateOfChannel(h, 0) == CONNECTION_STATE_CONNECTED;
  camera.connected = up ? 1 : 0;
  if (up) {
    // Firmware only rises: 0 (unknown) takes any value, and a lower report is ignored; for
    // example, stored 5 and reported 3 stays 5.
    if (camera.firmwareVersion == 0 || camera.firmwareVersion < device.firmwareVersion)
      camera.firmwareVersion = device.firmwareVersion;
    // A success restarts the count that drives the every-tenth report below.
    camera.reconnectCounter = 0;
    api.cameraStartShow(h, 0);
  }
  // A lost link, a time-out or a refusal leaves the attempt running: the
  // library retries on its own schedule (fast at first, then backing off),
  // which a stop here would start over every time.
  if (camera.connected != before || (camera.connected == 0 && camera.reconnectCounter % 10 == 0))
    changed();
}

}  // namespace

bool CameraSession::HandleStatusMessage(const ThreadMessage& m) {
  if (m.message == kStatusQuit) return false;
  CMyCamera& camera = camera_;
  const int was = camera.connected;
  switch (m.message) {
    case VELMOR_MSG_CONNECT_STATUS:
      // A short payload is ignored; memcpy copies the record out because the message bytes need
      // not be aligned for the struct.
      if (m.data.size() >= sizeof(CameraConnectStatus)) {
        CameraConnectStatus r;
        std::memcpy(&r, m.data.data(), sizeof r);
        HandleConnectStatus(*this, camera, r);
      }
      break;
    case VELMOR_MSG_SPEAKER_FAILED:
      ShowHudError(TextId::kSpeakerFailed);
      ForEachView([](ICameraView& v) { v.SpeakerFailed(); });
      break;
    case VELMOR_MSG_MIC_FAILED:
      ShowHudError(TextId::kMicrophoneFailed);
      // wParam carries the reason; MIC_FAILURE_BUSY means a microphone exists but would not open.
      ForEachView([busy = m.wParam == MIC_FAILURE_BUSY](ICameraView& v) { v.MicrophoneFailed(busy); });
      break;
    case VELMOR_MSG_RECORD_FAILED:
      // wParam carries the errno of the write that failed.
      ShowHudError(RecordingFailureText(int(m.wParam)));
      ForEachView([error = int(m.wParam)](ICameraView& v) { v.RecordingStoppedByError(error); });
      break;
    default:
      break;
  }
  // Compares the state before the switch with the state after it, so only a drop caused by this
  // message stops a running recording, and only once.
  if (was == 1 && camera.connected == 0 && camera.recording)
    ForEachView([](ICameraView& v) { v.ConnectionLostWhileRecording(); });
  return true;
}

void CameraSession::OnPicture(VELMOR_HANDLE h, const uint8_t*, int width, int height, void* user) {
  // The picture is in the slot already; the views are only woken.  The
  // library holds its callback lock here.
  CameraSession* session = FromUser(user);
  // A null handle or session is ignored.
  if (!h || !session) return;
  session->camera_.pictureWidth = width;
  session->camera_.pictureHeight = height;
  session->ForEachView([](ICameraView& v) { v.PictureArrived(); });
}

void CameraSession::OnFrameInfo(VELMOR_HANDLE h, int, int height, int, int videoBits, int audioBits,
                                int, int, int, void* user) {
  CameraSession* session = FromUser(user);
  if (!h || !session) return;
  CMyCamera& camera = session->camera_;
  // A local camera's quality is its stream: the main one counts as HD.
  camera.isHD = camera.IsLocal() ? (camera.usingSecondStream ? 0 : 1) : (height >= 720 ? 1 : 0);
  camera.bitRate1 = videoBits;
  camera.bitRate2 = audioBits;
  VelmorDeviceInfo device{};
  if (CameraApi().getDeviceInfo(h, &device)) {
    camera.networkType = device.networkType;
    camera.batteryLevel = device.battery;
    // Here the firmware is taken as reported, unlike the rising-only update on connect.
    camera.firmwareVersion = device.firmwareVersion;
    camera.signalValue = device.signal;
  }
  session->ForEachView([](ICameraView& v) { v.FiguresChanged(); });
}

void CameraSession::OnIOCtrl(VELMOR_HANDLE h, unsigned int type, const uint8_t* payload, int size,
                             void* user) {
  CameraSession* session = FromUser(user);
  if (!h || !session || !payload || size <= 0) return;
  CMyCamera& camera = session->camera_;
  // An answer from a handle that is no longer the camera's, after Close or a new object, is
  // dropped.
  if (camera.cameraHandle.load() != h) return;
  CommandChannel* channel = camera.commands;
  if (!channel) {
    // Limited: a camera may send these at any rate.
    WriteLogLimited(camera.uid + "\nunsolicited answer",
                    "answer 0x%x of %d bytes from %s that no request waits for; dropped", type, size,
                    camera.uid.c_str());
    return;
  }
  // A true result means a settings record was stored with no settings window to take it, and the
  // views are told it arrived.
  if (channel->OnAnswer(camera, type, payload, size))
    session->ForEachView([](ICameraView& v) { v.SettingsArrived(); });
}
