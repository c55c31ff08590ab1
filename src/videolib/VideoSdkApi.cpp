// The library's C-style entry points: handle checks and hand-over to the
// camera and picture objects.  The registries own every object handed out,
// so apiReleaseVelmorVideoSDK can close what a caller forgot.  Every entry
// resolves its handle through them: a released handle answers as "no
// object", and a release waits for the calls in progress on its object.
#include <cstring>
#include <memory>
#include <mutex>

#include "link/LinkMessages.h"
#include "link/LinkPinStore.h"
#include "util/Log.h"
#include "videolib/CameraObject.h"
#include "videolib/HandleRegistry.h"
#include "videolib/LibraryLog.h"
#include "videolib/LinkTrust.h"
#include "videolib/LocalProbe.h"
#include "videolib/PictureFeed.h"
#include "videolib/PictureSlot.h"
#include "videolib/ReleasedRecordings.h"
#include "videolib/ThreadMessages.h"
#include "videolib/UrlCredentials.h"
#include "videolib/VelmorVideoSDK.h"

using videolib::CameraObject;
using videolib::PictureSlot;

namespace {
// Owns every camera object made by either create entry. apiReleaseCameraObj takes one out, and
// apiReleaseVelmorVideoSDK takes them all.
videolib::HandleRegistry<CameraObject> gCameras;
videolib::HandleRegistry<PictureSlot> gPictures;

// Each entry keeps this lookup result in a local until it returns. A null result is how an unknown
// or released handle shows, and the entry then answers 0, null or its own failure value.
auto Camera(VELMOR_HANDLE h) { return gCameras.Find(h); }
auto Slot(VELMOR_PICTURE p) { return gPictures.Find(p); }

// Copies text as a terminated C string, cut to size - 1 bytes: text "abcdef" with size 4 leaves
// "abc" and returns 1. Empty text, a null buffer or a size of 0 or less return 0 and leave the
// buffer untouched, so 0 also stands for an empty path.
int CopyText(const std::string& text, char* buffer, int size) {
  if (text.empty() || !buffer || size <= 0) return 0;
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return 1;
}

// Fn is the callback type the macro below names explicitly, and Cb is deduced from cb. field
// selects which Registered slot of the camera's callbacks gets written. An unknown handle drops
// the registration without a word.
template <typename Fn, typename Cb>
void Register(VELMOR_HANDLE h, videolib::Registered<Cb> videolib::CameraCallbacks::*field, Cb cb,
              void* user) {
  auto camera = Camera(h);
  if (!camera) return;
  auto& callbacks = camera->Callbacks();
  // The function and user pointers are written together under callbacks.lock. A reader that takes
  // the same lock never pairs one registration's callback with another's user pointer. A null
  // callback clears the user pointer as well.
  std::lock_guard<std::mutex> guard(callbacks.lock);
  (callbacks.*field).fn = cb;
  (callbacks.*field).user = cb ? user : nullptr;
}
}  // namespace

// Always succeeds, because the registries are statics and nothing has to be set up before the
// other entries.
int apiInitVelmorVideoSDK() { return 1; }

void apiEnableVelmorVideoSDKLog(int enable) { videolib::SetLibraryLogEnabled(enable != 0); }

void apiReleaseVelmorVideoSDK() {
  videolib::CancelLocalProbes();  // a dialog's test thread may still be connecting
  size_t open = 0;
  {
    // RemoveAll hands back ownership. The enclosing block makes the camera objects, and their
    // threads, end before the picture objects are taken out.
    auto cameras = gCameras.RemoveAll();
    open = cameras.size();
  }  // released here; their recordings go on being finished
  // The pictures are held until the function returns, so they are destroyed only after the
  // recordings are waited for and the pins are flushed.
  auto pictures = gPictures.RemoveAll();
  videolib::WaitForReleasedRecordings();  // every recording file is complete before the process ends
  videolib::CameraPinStore()->Flush();  // pins of this run reach the file before the process ends
  // Only cameras are counted; picture objects left open are freed without a log line.
  if (open > 0) WriteLog("videolib: %zu camera objects still open at release", open);
}

void apiSetThreadMessagePoster(PFN_PostThreadMessage poster) {
  videolib::SetThreadMessagePoster(poster);
}

// A null argument is passed on as an empty string, here and in apiSetCameraPinFile.
void apiSetLinkServer(const char* hostPort) { videolib::SetLinkServer(hostPort ? hostPort : ""); }

void apiSetCameraPinFile(const char* path) { videolib::SetCameraPinFile(path ? path : ""); }

// Answers -1 for a null or malformed uid and 0 otherwise, whether or not a pin was stored for it.
int apiCameraForgetIdentity(const char* uid) {
  if (!uid || !IsValidLinkUid(uid)) return -1;
  videolib::CameraPinStore()->Forget(uid);
  videolib::LibraryLog(uid, "forget identity", "videolib: camera %s: pinned identity forgotten", uid);
  return 0;
}

// Uid and password must be non-empty, but the name may be null. The handle is reserved before the
// object is built because the camera keeps its own handle, and lookups find it only after Add.
VELMOR_HANDLE apiCreateCameraObj(const char* name, const char* uid, const char* password) {
  if (!uid || !*uid || !password || !*password) return nullptr;
  VELMOR_HANDLE h = gCameras.NewHandle();
  gCameras.Add(h, std::make_unique<CameraObject>(h, name ? name : "", uid, password));
  return h;
}

VELMOR_HANDLE apiCreateLocalCameraObj(const char* name, const char* mainUrl, const char* secondUrl,
                                      const char* user, const char* password) {
  if (!mainUrl || !IsRtspUrl(mainUrl)) return nullptr;
  videolib::LocalStreams streams{mainUrl, secondUrl ? secondUrl : "", user ? user : ""};
  if (!streams.secondUrl.empty() && !IsRtspUrl(streams.secondUrl)) {
    WriteLog("videolib: second stream %s ignored: not an rtsp:// URL",
             RedactUrl(streams.secondUrl).c_str());
    streams.secondUrl.clear();
  }
  VELMOR_HANDLE h = gCameras.NewHandle();
  gCameras.Add(h, std::make_unique<CameraObject>(h, name ? name : "", std::move(streams),
                                                 password ? password : ""));
  return h;
}

// 0 covers both an unknown handle and a false answer from the camera; apiCameraUseSecondStream
// answers the same way.
int apiCameraIsLocal(VELMOR_HANDLE h) {
  auto camera = Camera(h);
  return camera && camera->IsLocal() ? 1 : 0;
}

int apiCameraUseSecondStream(VELMOR_HANDLE h, int second) {
  auto camera = Camera(h);
  return camera && camera->UseSecondStream(second != 0) ? 1 : 0;
}

int apiProbeLocalCamera(const char* url, const char* user, const char* password, int timeoutMs,
                        VelmorLocalProbe* probe) {
  // The probe is reset before probing, so a failed probe leaves no stale pixels. The pixels of a
  // successful one are freed by apiFreeLocalProbe.
  if (!probe || !url) return LOCAL_PROBE_BAD_URL;
  *probe = VelmorLocalProbe{};
  return videolib::ProbeLocalCamera(url, user ? user : "", password ? password : "", timeoutMs,
                                    probe);
}

void apiFreeLocalProbe(VelmorLocalProbe* probe) {
  if (!probe) return;
  delete[] probe->pixels;
  *probe = VelmorLocalProbe{};
}

void apiReleaseCameraObj(VELMOR_HANDLE* h) {
  if (!h || !*h) return;
  std::unique_ptr<CameraObject> camera = gCameras.Remove(*h);
  // If Remove hands back nothing yet Find still resolves the handle, the object stays registered
  // and *h is left as it was. An unknown handle is simply cleared.
  if (!camera && gCameras.Find(*h)) {
    WriteLog("videolib: a camera object cannot be released from inside a call on it");
    return;
  }
  *h = nullptr;
  camera.reset();  // joins the camera's threads
}

// Answers 1 whenever the handle resolves, whatever Connect does. The same holds for apiCameraStart
// and apiCameraStartShow, whose channel argument is ignored.
int apiCameraConnect(VELMOR_HANDLE h) {
  auto camera = Camera(h);
  if (!camera) return 0;
  camera->Connect();
  return 1;
}

int apiCameraStart(VELMOR_HANDLE h, int) {
  auto camera = Camera(h);
  if (!camera) return 0;
  camera->Start();
  return 1;
}

int apiCameraStartShow(VELMOR_HANDLE h, int) {
  auto camera = Camera(h);
  if (!camera) return 0;
  camera->StartShow();
  return 1;
}

void apiCameraStopAndDisconnect(VELMOR_HANDLE h) {
  if (auto camera = Camera(h)) camera->StopAndDisconnect();
}

int apiCameraRetryNow(VELMOR_HANDLE h) {
  auto camera = Camera(h);
  return camera && camera->RetryNow() ? 1 : 0;
}

int apiCameraGetConnectionStateOfChannel(VELMOR_HANDLE h, int) {
  auto camera = Camera(h);
  return camera ? camera->ConnectionState() : CONNECTION_STATE_NONE;
}

int apiCameraSendIOCtrlData(VELMOR_HANDLE h, int, unsigned int type, const uint8_t* payload,
                            int size) {
  auto camera = Camera(h);
  return camera && camera->SendIoCtrl(type, payload, size) ? 1 : 0;
}

// Only the name is used. The two other strings are ignored, and a null name changes nothing.
void apiCameraSetConInfo(VELMOR_HANDLE h, const char* name, const char*, const char*) {
  if (!name) return;
  if (auto camera = Camera(h)) camera->SetName(name);
}

int apiCameraSnapshot(VELMOR_HANDLE h, int, const char* folder) {
  auto camera = Camera(h);
  return camera && folder ? camera->Snapshot(folder) : 0;
}

// An unknown handle gives RECORD_FAILED and a null folder RECORD_REFUSED. Otherwise the camera's
// own result is returned.
int apiCameraStartRecordingForMP4(VELMOR_HANDLE h, const char* folder, int width, int height) {
  auto camera = Camera(h);
  if (!camera) return RECORD_FAILED;
  if (!folder) return RECORD_REFUSED;
  return camera->StartRecording(folder, width, height);
}

void apiCameraStopRecording(VELMOR_HANDLE h) {
  if (auto camera = Camera(h)) camera->StopRecording();
}

int apiCameraStartSoundFromDevice(VELMOR_HANDLE h, int) {
  auto camera = Camera(h);
  return camera && camera->StartListening() ? 1 : 0;
}

void apiCameraStopSoundFromDevice(VELMOR_HANDLE h, int) {
  if (auto camera = Camera(h)) camera->StopListening();
}

int apiCameraStartSoundToDevice(VELMOR_HANDLE h, int) {
  auto camera = Camera(h);
  return camera && camera->StartSpeaking() ? 1 : 0;
}

void apiCameraStopSoundToDevice(VELMOR_HANDLE h, int) {
  if (auto camera = Camera(h)) camera->StopSpeaking();
}

void apiCameraSetDecodedQueue(VELMOR_HANDLE h, int enable) {
  if (auto camera = Camera(h)) camera->SetDecodedQueue(enable != 0);
}

int apiCameraGetDecodedQueue(VELMOR_HANDLE h) {
  auto camera = Camera(h);
  return camera && camera->DecodedQueue() ? 1 : 0;
}

int apiGetDecVideoDataCount(VELMOR_HANDLE h) {
  auto camera = Camera(h);
  return camera ? camera->DecodedCount() : 0;
}

int apiWaitDecVideoData(VELMOR_HANDLE h, int count, int timeoutMs) {
  auto camera = Camera(h);
  return camera ? camera->WaitDecoded(count, timeoutMs) : 0;
}

CRecvDataUnit* apiGetDecVideoData(VELMOR_HANDLE h) {
  auto camera = Camera(h);
  return camera ? camera->TakeDecoded() : nullptr;
}

// A unit taken from a camera since released went with its camera.
void apiRemoveDecVideoData(VELMOR_HANDLE h, CRecvDataUnit** unit) {
  // The caller's pointer is cleared even when the camera is gone, so the same pointer cannot be
  // handed back twice through it.
  if (!unit || !*unit) return;
  if (auto camera = Camera(h)) camera->RemoveDecoded(*unit);
  *unit = nullptr;
}

// Both outputs are zeroed first, so an unknown handle still leaves 0 levels. Either output may be
// null.
int apiCameraGetSoundLevels(VELMOR_HANDLE h, int* microphone, int* camera) {
  auto object = Camera(h);
  if (microphone) *microphone = 0;
  if (camera) *camera = 0;
  if (!object) return 0;
  object->SoundLevels(microphone, camera);
  return 1;
}

int apiCameraGetDeviceInfo(VELMOR_HANDLE h, VelmorDeviceInfo* info) {
  auto camera = Camera(h);
  if (!camera || !info) return 0;
  *info = camera->DeviceInfo();
  return 1;
}

int apiCameraGetStats(VELMOR_HANDLE h, VelmorCameraStats* stats) {
  auto camera = Camera(h);
  if (!camera || !stats) return 0;
  *stats = camera->Stats();
  return 1;
}

int apiCameraGetPictureTiming(VELMOR_HANDLE h, int64_t* captureTimeUs, int64_t* receiptTimeUs) {
  // Answers only while DeliveringPicture has a picture. The handle only has to resolve, and both
  // times are read from that picture.
  const videolib::PicturePtr* picture = videolib::DeliveringPicture();
  if (!picture || !*picture || !Camera(h)) return 0;
  if (captureTimeUs) *captureTimeUs = (*picture)->captureTimeUs;
  if (receiptTimeUs) *receiptTimeUs = (*picture)->receiptTimeUs;
  return 1;
}

// Returns 0 for an unknown handle, an empty path or an unusable buffer; truncation follows
// CopyText.
int apiCameraGetRecordingPath(VELMOR_HANDLE h, char* buffer, int size) {
  auto camera = Camera(h);
  return camera ? CopyText(camera->RecordingPath(), buffer, size) : 0;
}

int apiCameraGetSnapshotPath(VELMOR_HANDLE h, char* buffer, int size) {
  auto camera = Camera(h);
  return camera ? CopyText(camera->SnapshotPath(), buffer, size) : 0;
}

// The first argument is ignored. Values fall into bands of 25: 24 gives SIGNAL_STRENGTH_1, 25
// gives 2, 74 gives 3, and 75 and 100 give 4. Zero, negatives and anything over 100 give NONE.
SIGNAL_STRENGTH_3G_ENUM apiGetSignalLevel(int, int signal) {
  // The cameras report signal in percent for Wi-Fi and mobile links alike.
  if (signal <= 0 || signal > 100) return SIGNAL_STRENGTH_NONE;
  if (signal < 25) return SIGNAL_STRENGTH_1;
  if (signal < 50) return SIGNAL_STRENGTH_2;
  if (signal < 75) return SIGNAL_STRENGTH_3;
  return SIGNAL_STRENGTH_4;
}

// Stores the thread id for status messages under the callbacks lock. apiRegCB_OnRecvCameraExtraMsg
// does the same for extra messages.
void apiRegCB_OnConnectStatus(VELMOR_HANDLE h, unsigned long threadId) {
  auto camera = Camera(h);
  if (!camera) return;
  auto& callbacks = camera->Callbacks();
  std::lock_guard<std::mutex> guard(callbacks.lock);
  callbacks.statusThread = threadId;
}

void apiRegCB_OnRecvCameraExtraMsg(VELMOR_HANDLE h, unsigned long threadId) {
  auto camera = Camera(h);
  if (!camera) return;
  auto& callbacks = camera->Callbacks();
  std::lock_guard<std::mutex> guard(callbacks.lock);
  callbacks.extraThread = threadId;
}

// Each use defines one entry that forwards to Register with its callback type and the matching
// CameraCallbacks member. The macro is undefined right after the list.
#define VELMOR_REGISTER(api, type, field)                                   \
  void api(VELMOR_HANDLE h, type cb, void* user) {                          \
    Register<type>(h, &videolib::CameraCallbacks::field, cb, user);         \
  }
VELMOR_REGISTER(apiRegCB_OnRecvVideoPicture, PFN_OnRecvVideoPicture, picture)
VELMOR_REGISTER(apiRegCB_OnRecvVideoFrameInfo, PFN_OnRecvVideoFrameInfo, frameInfo)
VELMOR_REGISTER(apiRegCB_OnRecvIOCtrl, PFN_OnRecvIOCtrl, ioctrl)
VELMOR_REGISTER(apiRegCB_OnRecvAudioSampleData, PFN_OnRecvAudioSampleData, audioSample)
VELMOR_REGISTER(apiRegCB_OnSetDelegateObj, PFN_OnSetDelegateObj, delegate)
VELMOR_REGISTER(apiRegCB_OnRecvVideoFrame, PFN_OnRecvVideoFrame, videoFrame)
VELMOR_REGISTER(apiRegCB_OnRecvTimeLine, PFN_OnRecvTimeLine, timeLine)
VELMOR_REGISTER(apiRegCB_OnRecordVideo, PFN_OnRecordVideo, recordVideo)
VELMOR_REGISTER(apiRegCB_OnRecvAudioFrame, PFN_OnRecvAudioFrame, audioFrame)
#undef VELMOR_REGISTER

VELMOR_PICTURE apiCreateVideoPictureObj() {
  VELMOR_PICTURE p = gPictures.NewHandle();
  gPictures.Add(p, std::make_unique<PictureSlot>());
  return p;
}

// Works like apiReleaseCameraObj: a handle that Remove cannot take while Find still resolves it
// stays registered, and *picture is kept. Otherwise the slot is destroyed when this function
// returns.
void apiReleaseVideoPictureObj(VELMOR_PICTURE* picture) {
  if (!picture || !*picture) return;
  std::unique_ptr<PictureSlot> slot = gPictures.Remove(*picture);
  if (!slot && gPictures.Find(*picture)) {
    WriteLog("videolib: a picture object cannot be released from inside a call on it");
    return;
  }
  *picture = nullptr;
}

// A null pixel pointer answers 0. Otherwise PushCopy decides, and width and height go to it
// unchecked.
int apiVideoPicturePushData(VELMOR_PICTURE picture, const uint8_t* pixels, int width, int height) {
  auto slot = Slot(picture);
  if (!slot || !pixels) return 0;
  return slot->PushCopy(pixels, width, height) ? 1 : 0;
}

// Replaces the camera's slot under the same callbacks lock that Register uses, and a null pointer
// clears it. Returns false only for an unknown handle.
bool videolib::SetCameraPictureSlot(VELMOR_HANDLE h, std::shared_ptr<PictureSlot> slot) {
  auto camera = Camera(h);
  if (!camera) return false;
  auto& callbacks = camera->Callbacks();
  std::lock_guard<std::mutex> guard(callbacks.lock);
  callbacks.pictureSlot = std::move(slot);
  return true;
}

int apiVideoPictureShow(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect) {
  auto slot = Slot(picture);
  if (!slot || !dc || !rect) return 0;
  return slot->Show(*dc, *rect) ? 1 : 0;
}

// The overloads with pixels draw those pixels through ShowPixels and leave their null check to it.
// The Part overloads also pass the part rectangle.
int apiVideoPictureShow(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect,
                        const uint8_t* pixels, int width, int height) {
  auto slot = Slot(picture);
  if (!slot || !dc || !rect) return 0;
  return slot->ShowPixels(*dc, *rect, pixels, width, height) ? 1 : 0;
}

int apiVideoPictureShowPart(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect,
                            const VelmorRect* part) {
  auto slot = Slot(picture);
  if (!slot || !dc || !rect || !part) return 0;
  return slot->Show(*dc, *rect, part) ? 1 : 0;
}

int apiVideoPictureShowPart(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect,
                            const VelmorRect* part, const uint8_t* pixels, int width, int height) {
  auto slot = Slot(picture);
  if (!slot || !dc || !rect || !part) return 0;
  return slot->ShowPixels(*dc, *rect, pixels, width, height, part) ? 1 : 0;
}

void apiVideoPictureFreeData(VELMOR_PICTURE picture) {
  if (auto slot = Slot(picture)) slot->Free();
}

int64_t apiVideoPictureGetSkipCount(VELMOR_PICTURE picture) {
  auto slot = Slot(picture);
  return slot ? slot->Skipped() : 0;
}

int apiVideoPictureHasNew(VELMOR_PICTURE picture) {
  auto slot = Slot(picture);
  return slot && slot->HasNew() ? 1 : 0;
}
