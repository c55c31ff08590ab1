#pragma once
// One camera opened through the video library for ravik-cam: status records
// collected from the library's thread messages, pictures kept in a picture
// object, IOCtrl answers queued, counters for the watch command, and how
// recordings ended (complete, or stopped by a write error).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "util/CaptureLatency.h"
#include "videolib/VelmorVideoSDK.h"

struct IoAnswer {
  unsigned int type = 0;
  std::vector<uint8_t> payload;
};

class CamSession {
 public:
  // uid may be an rtsp:// URL: a local camera, with user (may be empty).
  CamSession(const std::string& name, const std::string& uid, const std::string& password,
             const std::string& user = "");
  ~CamSession();
  CamSession(const CamSession&) = delete;
  CamSession& operator=(const CamSession&) = delete;

  // Connects and waits until streaming (true) or a failure state (false, *state set).
  bool Open(int timeoutMs, int* state);
  // Waits for at least `count` pictures in total.
  bool WaitPictures(int64_t count, int timeoutMs);
  bool WaitAnswer(IoAnswer* out, int timeoutMs);

  VELMOR_HANDLE Handle() const { return handle_; }
  VELMOR_PICTURE Picture() const { return picture_; }
  int64_t Pictures();
  int LastWidth();
  int LastHeight();
  // Receipt-to-picture and capture-to-picture latencies (µs) since the last
  // call.  A capture latency is left out while it is unknown (the camera's
  // clock stepped, or is far from ours: util/CaptureLatency.h).
  void TakeLatencies(std::vector<int64_t>* receipt, std::vector<int64_t>* capture);
  int LastVideoBps();

  // Every status record so far, the counts of speaker and microphone failures,
  // and the picture height of the last frame-information callback.
  std::vector<CameraConnectStatus> History();
  int SpeakerFailed();
  int MicFailed();
  int InfoHeight();

  // Waits until `count` recordings have ended with their files complete.
  bool WaitRecordingsEnded(int count, int timeoutMs);
  // Waits until a write error stopped the recording; its errno, or 0 at the timeout.
  int WaitRecordError(int timeoutMs);

  static const char* StateName(int linkState);

 private:
  static void OnPicture(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height, void* user);
  static void OnInfo(VELMOR_HANDLE h, int w, int hgt, int fps, int vbps, int abps, int, int, int,
                     void* user);
  static void OnIoCtrl(VELMOR_HANDLE h, unsigned int type, const uint8_t* data, int size, void* user);
  static void OnRecord(VELMOR_HANDLE h, int state, void* user);
  static void Post(unsigned long thread, unsigned int message, uintptr_t wParam, const void* lParam);

  unsigned long threadId_ = 0;
  VELMOR_HANDLE handle_ = nullptr;
  VELMOR_PICTURE picture_ = nullptr;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<CameraConnectStatus> statuses_;  // guarded by lock_
  std::deque<IoAnswer> answers_;
  int64_t pictures_ = 0;
  int width_ = 0, height_ = 0, videoBps_ = 0, infoHeight_ = 0;
  int speakerFailed_ = 0, micFailed_ = 0;
  int recordingsEnded_ = 0, recordError_ = 0;
  std::vector<CameraConnectStatus> history_;
  std::vector<int64_t> receipt_, capture_;
  CaptureLatency captureLatency_;  // guarded by lock_
};
