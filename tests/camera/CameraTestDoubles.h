/*
 * Gives the camera tests four recorders that need neither the real video library nor widgets.
 * FakeLibrary replaces the video library entries of the process-wide CameraApi table with
 * capture-less lambdas that log calls, keep sent IOCtrl payloads and hold the registered answer
 * callback; its Answer method plays a camera's reply into that callback. FakeView records session
 * events and user-facing notices, FakeSettingsWindow registers an answer poster with a
 * CommandChannel for one camera and keeps the ThreadMessages it receives, and HudRecorder keeps
 * HUD requests. Each guards its records with its own mutex and returns copies taken under that
 * lock, so a test thread can poll while library or worker threads write.
 */
#pragma once
// A recording stand-in for the video library (driving connection states the
// real link cannot produce on demand), a view without widgets and a settings
// window without widgets.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CMyCamera.h"
#include "camera/CameraSession.h"
#include "camera/CameraView.h"
#include "camera/CommandChannel.h"
#include "camera/VideoLibraryApi.h"
#include "strings/Hud.h"

// One process-wide recorder reached through Get(); the installed lambdas capture nothing and reach
// all state through that single instance.
struct FakeLibrary {
  struct Sent { unsigned int type; std::vector<uint8_t> payload; };

  // Guards calls, sent and the ioctrl/ioctrlUser pair; Reset also takes it while it restores
  // channelState and firmware.
  std::mutex mutex;
  std::vector<std::string> calls;  // "connect", "disconnect", ...
  std::vector<Sent> sent;
  // Reported by both connectionStateOfChannel and getDeviceInfo, so one assignment changes what
  // every poll sees; Reset restores CONNECTION_STATE_CONNECTED.
  int channelState = CONNECTION_STATE_CONNECTED;
  int firmware = 0;
  // Each createCameraObj returns this value cast to a handle and then increments it, so handles
  // start at 0x1000, are never null and stay distinct; Reset does not rewind it.
  uintptr_t nextHandle = 0x1000;
  // The answer callback registered last, as the library would call it.
  PFN_OnRecvIOCtrl ioctrl = nullptr;
  void* ioctrlUser = nullptr;

  // Copies the callback and its user pointer under the lock and calls it after releasing it. The
  // callback may call sendIOCtrlData, which locks the same non-recursive std::mutex, so calling it
  // while the lock is held would deadlock.
  void Answer(VELMOR_HANDLE h, unsigned int type, const uint8_t* payload, int size) {
    PFN_OnRecvIOCtrl fn;
    void* user;
    {
      std::lock_guard<std::mutex> lock(mutex);
      fn = ioctrl;
      user = ioctrlUser;
    }
    if (fn) fn(h, type, payload, size, user);
  }

  // A function-local static, so the first caller constructs it and C++11 guarantees that
  // construction happens once even across threads.
  static FakeLibrary& Get() {
    static FakeLibrary lib;
    return lib;
  }
  void Log(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  // Counts in a copy taken through Calls(), so the mutex is never held twice.
  int Count(const std::string& call) {
    auto c = Calls();
    return int(std::count(c.begin(), c.end(), call));
  }
  // Leaves the registered answer callback and nextHandle as they were.
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
    sent.clear();
    channelState = CONNECTION_STATE_CONNECTED;
    firmware = 0;
  }

  // Resets the records first, then overwrites the table entries; Uninstall puts back an empty
  // table.
  static void Install() {
    Get().Reset();
    VideoLibraryApi& api = CameraApi();
    api.createCameraObj = [](const char*, const char*, const char*) -> VELMOR_HANDLE {
      Get().Log("create");
      return reinterpret_cast<VELMOR_HANDLE>(Get().nextHandle++);
    };
    // Logs only when a live handle is released, then nulls the caller's handle, so a second
    // release of the same handle logs nothing.
    api.releaseCameraObj = [](VELMOR_HANDLE* h) {
      if (h && *h) Get().Log("release");
      if (h) *h = nullptr;
    };
    api.cameraConnect = [](VELMOR_HANDLE) { Get().Log("connect"); return 1; };
    api.cameraForgetIdentity = [](const char* uid) {
      Get().Log(std::string("forget ") + uid);
      return 0;
    };
    api.cameraStart = [](VELMOR_HANDLE, int) { Get().Log("start"); return 1; };
    api.cameraStartShow = [](VELMOR_HANDLE, int) { Get().Log("show"); return 1; };
    api.cameraStopAndDisconnect = [](VELMOR_HANDLE) { Get().Log("disconnect"); };
    api.connectionStateOfChannel = [](VELMOR_HANDLE, int) { return Get().channelState; };
    // Keeps a copy of the payload bytes and reports success; nothing answers automatically, and a
    // test must call Answer to simulate a reply.
    api.sendIOCtrlData = [](VELMOR_HANDLE, int, unsigned int type, const uint8_t* p, int size) {
      std::lock_guard<std::mutex> lock(Get().mutex);
      Get().sent.push_back(Sent{type, std::vector<uint8_t>(p, p + size)});
      return 1;
    };
    api.setConInfo = [](VELMOR_HANDLE, const char* name, const char*, const char*) {
      Get().Log(std::string("rename ") + name);
    };
    api.stopRecording = [](VELMOR_HANDLE) { Get().Log("stopRecording"); };
    // Only the connection state and firmware fields follow the recorder's state; the other fields
    // are fixed.
    api.getDeviceInfo = [](VELMOR_HANDLE, VelmorDeviceInfo* info) {
      *info = VelmorDeviceInfo{Get().channelState, 80, 1, -60, Get().firmware};
      return 1;
    };
    api.setPictureSlot = [](VELMOR_HANDLE, std::shared_ptr<videolib::PictureSlot> slot) {
      Get().Log(slot ? "set slot" : "clear slot");
      return true;
    };
    // These registration lambdas log "reg" for a non-zero id or user pointer and "clear"
    // otherwise, so a test can match each registration with its later clearing.
    api.regConnectStatus = [](VELMOR_HANDLE, unsigned long id) {
      Get().Log(id ? "reg status" : "clear status");
    };
    api.regCameraExtraMsg = [](VELMOR_HANDLE, unsigned long id) {
      Get().Log(id ? "reg extra" : "clear extra");
    };
    api.regVideoPicture = [](VELMOR_HANDLE, PFN_OnRecvVideoPicture, void* u) {
      Get().Log(u ? "reg picture" : "clear picture");
    };
    api.regVideoFrameInfo = [](VELMOR_HANDLE, PFN_OnRecvVideoFrameInfo, void* u) {
      Get().Log(u ? "reg frameInfo" : "clear frameInfo");
    };
    // Also stores the callback and user pointer, so a clearing call with a null user pointer
    // leaves Answer with nothing to reach.
    api.regIOCtrl = [](VELMOR_HANDLE, PFN_OnRecvIOCtrl fn, void* u) {
      Get().Log(u ? "reg ioctrl" : "clear ioctrl");
      std::lock_guard<std::mutex> lock(Get().mutex);
      Get().ioctrl = fn;
      Get().ioctrlUser = u;
    };
    api.regAudioSampleData = [](VELMOR_HANDLE, PFN_OnRecvAudioSampleData, void* u) {
      Get().Log(u ? "reg audio" : "clear audio");
    };
    // These five log a clearing whatever they are passed, since only clearing calls are expected
    // through them.
    api.regSetDelegateObj = [](VELMOR_HANDLE, PFN_OnSetDelegateObj, void*) { Get().Log("clear delegate"); };
    api.regVideoFrame = [](VELMOR_HANDLE, PFN_OnRecvVideoFrame, void*) { Get().Log("clear frame"); };
    api.regTimeLine = [](VELMOR_HANDLE, PFN_OnRecvTimeLine, void*) { Get().Log("clear timeline"); };
    api.regRecordVideo = [](VELMOR_HANDLE, PFN_OnRecordVideo, void*) { Get().Log("clear record"); };
    api.regAudioFrame = [](VELMOR_HANDLE, PFN_OnRecvAudioFrame, void*) { Get().Log("clear audioFrame"); };
  }
  // Restores an empty table but does not Reset the records.
  static void Uninstall() { CameraApi() = VideoLibraryApi{}; }
};

class FakeView : public ICameraView {
 public:
  explicit FakeView(int index) : index_(index) {}

  int ViewIndex() const override { return index_; }
  // session_ is atomic so that Session() and Camera() can read it from the test thread while a
  // session thread sets it.
  void SetSession(CameraSession* session) override { session_ = session; }
  CameraSession* Session() const { return session_.load(); }
  CMyCamera* Camera() const {
    CameraSession* session = session_.load();
    return session ? &session->Camera() : nullptr;
  }
  void SessionAttached() override { Log("attached"); }
  void SessionDetached() override { Log("detached"); }
  void PictureArrived() override { Log("picture"); }
  void ConnectionChanged() override { Log("connection changed"); }
  // Failures and arrivals go to notices, the list tests wait on, while lifecycle events go to
  // events; Count reads only events.
  void SpeakerFailed() override { Notice("speaker failed"); }
  void MicrophoneFailed(bool busy) override { Notice(busy ? "microphone busy" : "microphone failed"); }
  void SettingsArrived() override { Notice("settings arrived"); }
  void ConnectionLostWhileRecording() override { Log("stop recording"); }
  void RecordingStoppedByError(int error) override { Log("recording failed " + std::to_string(error)); }
  // The events a real pane turns into messages to the grid worker.
  void Notice(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    notices.push_back(s);
  }
  void Log(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    events.push_back(s);
  }
  int Count(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(std::count(events.begin(), events.end(), s));
  }
  std::vector<std::string> Notices() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices;
  }

 private:
  const int index_;
  std::atomic<CameraSession*> session_{nullptr};
  std::mutex mutex_;  // guards the records below
  std::vector<std::string> events;
  std::vector<std::string> notices;
};

// A settings window as the command channel sees it: it registers its answer
// poster for one camera and keeps what arrives, while it is open.
class FakeSettingsWindow {
 public:
  // Holds references only, so the channel and camera must outlive the window; the destructor
  // clears the poster.
  FakeSettingsWindow(CommandChannel& channel, const CMyCamera& camera)
      : channel_(channel), camera_(camera) {}
  ~FakeSettingsWindow() { Close(); }
  void Open() {
    // The poster captures this and always reports success; until Close, every answer the channel
    // routes to this camera lands in messages_.
    channel_.SetAnswerPoster(camera_, [this](ThreadMessage m) {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(std::move(m));
      return true;
    });
  }
  void Close() { channel_.ClearAnswerPoster(camera_); }
  std::vector<ThreadMessage> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  CommandChannel& channel_;
  const CMyCamera& camera_;
  std::mutex mutex_;  // guards messages_
  std::vector<ThreadMessage> messages_;
};

// Collects HUD requests instead of showing them.
struct HudRecorder {
  // Installs itself as the one HUD service; the destructor sets it to null, so two recorders alive
  // at once would leave none after either is destroyed.
  HudRecorder() {
    SetHudService([this](const HudRequest& r) {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(r);
    });
  }
  ~HudRecorder() { SetHudService(nullptr); }
  // Keeps only requests whose style is HudError, in arrival order.
  std::vector<int> ErrorIds() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> ids;
    for (const auto& r : requests)
      if (r.style == HudError) ids.push_back(r.textId);
    return ids;
  }
  int Closes() {
    std::lock_guard<std::mutex> lock(mutex);
    return int(std::count_if(requests.begin(), requests.end(), [](auto& r) { return r.close; }));
  }
  std::mutex mutex;
  std::vector<HudRequest> requests;
};
