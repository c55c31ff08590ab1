// The library's C-style entry points: handle checks and hand-over to the
// camera and picture objects.  The registries own every object handed out,
// so apiReleaseVelmorVideoSDK can close what a caller forgot.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "util/Log.h"
#include "videolib/CameraObject.h"
#include "videolib/LibraryLog.h"
#include "videolib/PictureSlot.h"
#include "videolib/ThreadMessages.h"
#include "videolib/VelmorVideoSDK.h"

using videolib::CameraObject;
using videolib::PictureSlot;

namespace {
std::mutex gRegistryLock;
std::map<void*, std::unique_ptr<CameraObject>> gCameras;   // protected by gRegistryLock
std::map<void*, std::unique_ptr<PictureSlot>> gPictures;   // protected by gRegistryLock

CameraObject* Camera(VELMOR_HANDLE h) { return static_cast<CameraObject*>(h); }
PictureSlot* Slot(VELMOR_PICTURE p) { return static_cast<PictureSlot*>(p); }

int CopyText(const std::string& text, char* buffer, int size) {
  if (text.empty() || !buffer || size <= 0) return 0;
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return 1;
}

template <typename Fn, typename Cb>
void Register(VELMOR_HANDLE h, videolib::Registered<Cb> videolib::CameraCallbacks::*field, Cb cb,
              void* user) {
  if (!h) return;
  auto& callbacks = Camera(h)->Callbacks();
  std::lock_guard<std::mutex> guard(callbacks.lock);
  (callbacks.*field).fn = cb;
  (callbacks.*field).user = cb ? user : nullptr;
}
}  // namespace

int apiInitVelmorVideoSDK() { return 1; }

void apiEnableVelmorVideoSDKLog(int enable) { videolib::SetLibraryLogEnabled(enable != 0); }

void apiReleaseVelmorVideoSDK() {
  std::map<void*, std::unique_ptr<CameraObject>> cameras;
  std::map<void*, std::unique_ptr<PictureSlot>> pictures;
  {
    std::lock_guard<std::mutex> guard(gRegistryLock);
    cameras.swap(gCameras);
    pictures.swap(gPictures);
  }
  if (!cameras.empty()) WriteLog("videolib: %zu camera objects still open at release", cameras.size());
}

void apiSetThreadMessagePoster(PFN_PostThreadMessage poster) {
  videolib::SetThreadMessagePoster(poster);
}

void apiSetLinkServer(const char* hostPort) { videolib::SetLinkServer(hostPort ? hostPort : ""); }

VELMOR_HANDLE apiCreateCameraObj(const char* name, const char* uid, const char* password) {
  if (!uid || !*uid || !password || !*password) return nullptr;
  auto camera = std::make_unique<CameraObject>(name ? name : "", uid, password);
  VELMOR_HANDLE h = camera->Handle();
  std::lock_guard<std::mutex> guard(gRegistryLock);
  gCameras[h] = std::move(camera);
  return h;
}

void apiReleaseCameraObj(VELMOR_HANDLE* h) {
  if (!h || !*h) return;
  std::unique_ptr<CameraObject> camera;
  {
    std::lock_guard<std::mutex> guard(gRegistryLock);
    auto it = gCameras.find(*h);
    if (it != gCameras.end()) {
      camera = std::move(it->second);
      gCameras.erase(it);
    }
  }
  *h = nullptr;
  camera.reset();  // outside the registry lock: it joins the camera's threads
}

int apiCameraConnect(VELMOR_HANDLE h) {
  if (!h) return 0;
  Camera(h)->Connect();
  return 1;
}

int apiCameraStart(VELMOR_HANDLE h, int) {
  if (!h) return 0;
  Camera(h)->Start();
  return 1;
}

int apiCameraStartShow(VELMOR_HANDLE h, int) {
  if (!h) return 0;
  Camera(h)->StartShow();
  return 1;
}

void apiCameraStopAndDisconnect(VELMOR_HANDLE h) {
  if (h) Camera(h)->StopAndDisconnect();
}

int apiCameraGetConnectionStateOfChannel(VELMOR_HANDLE h, int) {
  return h ? Camera(h)->ConnectionState() : CONNECTION_STATE_NONE;
}

int apiCameraSendIOCtrlData(VELMOR_HANDLE h, int, unsigned int type, const uint8_t* payload,
                            int size) {
  return h && Camera(h)->SendIoCtrl(type, payload, size) ? 1 : 0;
}

void apiCameraSetConInfo(VELMOR_HANDLE h, const char* name, const char*, const char*) {
  if (h && name) Camera(h)->SetName(name);
}

int apiCameraSnapshot(VELMOR_HANDLE h, int, const char* folder) {
  return h && folder ? Camera(h)->Snapshot(folder) : 0;
}

int apiCameraStartRecordingForMP4(VELMOR_HANDLE h, const char* folder, int width, int height) {
  if (!h) return RECORD_FAILED;
  if (!folder) return RECORD_REFUSED;
  return Camera(h)->StartRecording(folder, width, height);
}

void apiCameraStopRecording(VELMOR_HANDLE h) {
  if (h) Camera(h)->StopRecording();
}

int apiCameraStartSoundFromDevice(VELMOR_HANDLE h, int) {
  return h && Camera(h)->StartListening() ? 1 : 0;
}

void apiCameraStopSoundFromDevice(VELMOR_HANDLE h, int) {
  if (h) Camera(h)->StopListening();
}

int apiCameraStartSoundToDevice(VELMOR_HANDLE h, int) {
  return h && Camera(h)->StartSpeaking() ? 1 : 0;
}

void apiCameraStopSoundToDevice(VELMOR_HANDLE h, int) {
  if (h) Camera(h)->StopSpeaking();
}

void apiCameraSetDecodedQueue(VELMOR_HANDLE h, int enable) {
  if (h) Camera(h)->SetDecodedQueue(enable != 0);
}

int apiCameraGetDecodedQueue(VELMOR_HANDLE h) { return h && Camera(h)->DecodedQueue() ? 1 : 0; }

int apiGetDecVideoDataCount(VELMOR_HANDLE h) { return h ? Camera(h)->DecodedCount() : 0; }

CRecvDataUnit* apiGetDecVideoData(VELMOR_HANDLE h) { return h ? Camera(h)->TakeDecoded() : nullptr; }

void apiRemoveDecVideoData(VELMOR_HANDLE h, CRecvDataUnit** unit) {
  if (!h || !unit || !*unit) return;
  Camera(h)->RemoveDecoded(*unit);
  *unit = nullptr;
}

int apiCameraGetDeviceInfo(VELMOR_HANDLE h, VelmorDeviceInfo* info) {
  if (!h || !info) return 0;
  *info = Camera(h)->DeviceInfo();
  return 1;
}

int apiCameraGetStats(VELMOR_HANDLE h, VelmorCameraStats* stats) {
  if (!h || !stats) return 0;
  *stats = Camera(h)->Stats();
  return 1;
}

int apiCameraGetPictureTiming(VELMOR_HANDLE h, int64_t* captureTimeUs, int64_t* receiptTimeUs) {
  const videolib::PicturePtr* picture = videolib::DeliveringPicture();
  if (!h || !picture || !*picture) return 0;
  if (captureTimeUs) *captureTimeUs = (*picture)->captureTimeUs;
  if (receiptTimeUs) *receiptTimeUs = (*picture)->receiptTimeUs;
  return 1;
}

int apiCameraGetRecordingPath(VELMOR_HANDLE h, char* buffer, int size) {
  return h ? CopyText(Camera(h)->RecordingPath(), buffer, size) : 0;
}

int apiCameraGetSnapshotPath(VELMOR_HANDLE h, char* buffer, int size) {
  return h ? CopyText(Camera(h)->SnapshotPath(), buffer, size) : 0;
}

SIGNAL_STRENGTH_3G_ENUM apiGetSignalLevel(int, int signal) {
  // The cameras report signal in percent for Wi-Fi and mobile links alike.
  if (signal <= 0 || signal > 100) return SIGNAL_STRENGTH_NONE;
  if (signal < 25) return SIGNAL_STRENGTH_1;
  if (signal < 50) return SIGNAL_STRENGTH_2;
  if (signal < 75) return SIGNAL_STRENGTH_3;
  return SIGNAL_STRENGTH_4;
}

void apiRegCB_OnConnectStatus(VELMOR_HANDLE h, unsigned long threadId) {
  if (!h) return;
  auto& callbacks = Camera(h)->Callbacks();
  std::lock_guard<std::mutex> guard(callbacks.lock);
  callbacks.statusThread = threadId;
}

void apiRegCB_OnRecvCameraExtraMsg(VELMOR_HANDLE h, unsigned long threadId) {
  if (!h) return;
  auto& callbacks = Camera(h)->Callbacks();
  std::lock_guard<std::mutex> guard(callbacks.lock);
  callbacks.extraThread = threadId;
}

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
  auto slot = std::make_unique<PictureSlot>();
  VELMOR_PICTURE p = slot.get();
  std::lock_guard<std::mutex> guard(gRegistryLock);
  gPictures[p] = std::move(slot);
  return p;
}

void apiReleaseVideoPictureObj(VELMOR_PICTURE* picture) {
  if (!picture || !*picture) return;
  std::unique_ptr<PictureSlot> slot;
  {
    std::lock_guard<std::mutex> guard(gRegistryLock);
    auto it = gPictures.find(*picture);
    if (it != gPictures.end()) {
      slot = std::move(it->second);
      gPictures.erase(it);
    }
  }
  *picture = nullptr;
}

int apiVideoPicturePushData(VELMOR_PICTURE picture, const uint8_t* pixels, int width, int height) {
  if (!picture || !pixels) return 0;
  // Inside the picture callback the delivered picture is shared, not copied.
  const videolib::PicturePtr* delivering = videolib::DeliveringPicture();
  if (delivering && *delivering && (*delivering)->data.data() == pixels &&
      (*delivering)->width == width && (*delivering)->height == height) {
    Slot(picture)->Push(*delivering);
    return 1;
  }
  return Slot(picture)->PushCopy(pixels, width, height) ? 1 : 0;
}

int apiVideoPictureShow(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect) {
  if (!picture || !dc || !rect) return 0;
  return Slot(picture)->Show(*dc, *rect) ? 1 : 0;
}

int apiVideoPictureShow(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect,
                        const uint8_t* pixels, int width, int height) {
  if (!picture || !dc || !rect) return 0;
  return Slot(picture)->ShowPixels(*dc, *rect, pixels, width, height) ? 1 : 0;
}

void apiVideoPictureFreeData(VELMOR_PICTURE picture) {
  if (picture) Slot(picture)->Free();
}

int64_t apiVideoPictureGetSkipCount(VELMOR_PICTURE picture) {
  return picture ? Slot(picture)->Skipped() : 0;
}

int apiVideoPictureHasNew(VELMOR_PICTURE picture) {
  return picture && Slot(picture)->HasNew() ? 1 : 0;
}
