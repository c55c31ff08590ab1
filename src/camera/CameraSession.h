#pragma once
// One open camera: its video library object and link, its mailbox on the
// status thread that follows the link's state (one thread serves every
// session of the registry), the library's callbacks, the picture slot that
// every view of the camera reads, and the way of its command answers to the
// command channel.  Views (CameraView.h) subscribe to it; several views may
// watch one session and share its one link to the camera.  Sessions are
// opened and closed by the registry (CameraSessions.h), never by a view.
//
// The camera record (CMyCamera) keeps the live state that everyone reads
// (connected, recording, figures, the library handle); the session is the
// only writer of the handle and the one that starts and ends the link.
//
// Threads: Open and Close on the grid worker (or the user-interface thread at
// exit): Close waits for a status message of this camera still being handled
// and for the camera's threads.
// Subscribe, Unsubscribe and the readers from any thread.  Library threads
// and the status thread call the views under viewsMutex_; Unsubscribe takes
// it too, so a view that has left is never called again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "util/MessageThread.h"
#include "videolib/PictureSlot.h"
#include "videolib/VelmorVideoSDK.h"

class CMyCamera;
class ICameraView;

// Status thread messages.
constexpr unsigned int kStatusQuit = 0x400;

class CameraSession {
 public:
  // status: the thread that runs HandleStatusMessage for the session's
  // mailbox (it must outlive the session); null: the session follows no
  // status (tests).
  explicit CameraSession(CMyCamera& camera, CMessageThread* status = nullptr);
  // Closes the link if it is still open.
  ~CameraSession();
  CameraSession(const CameraSession&) = delete;
  CameraSession& operator=(const CameraSession&) = delete;

  CMyCamera& Camera() const { return camera_; }
  // The newest picture of the camera; views keep the pointer while they
  // draw, so a picture outlives a session that closes meanwhile.
  const std::shared_ptr<videolib::PictureSlot>& Pictures() const { return pictures_; }

  // Sets up the link: the library object when the camera has none, the
  // callbacks, the status mailbox, then connect and start.  A session that
  // is open already stays as it is.
  void Open();
  // Ends the link: the status mailbox, callbacks, recording, connection and
  // library object, the settings copy and the camera's pending commands.
  void Close();
  bool IsOpen() const { return open_; }

  void Subscribe(ICameraView& view);
  void Unsubscribe(ICameraView& view);
  size_t ViewCount() const;
  // Runs tell(view) for each view, under the view lock.
  void ForEachView(const std::function<void(ICameraView&)>& tell);

  // What the library counted for this camera (bytes, pictures, decode time);
  // false while the camera has no library object.  A few atomic loads, so
  // views read it from the user-interface thread.
  bool Statistics(VelmorCameraStats* stats) const;
  // The levels of what is sent to the camera (microphone) and heard from it,
  // 0 to 100; both 0 while the camera has no library object.
  void SoundLevels(int* microphone, int* heard) const;

  // One status message (0x400 to 0x404); false for the quit message.
  // Exposed for tests; the status thread calls it.
  bool HandleStatusMessage(const ThreadMessage& message);
  // The id the library posts this camera's status to; 0 while none.
  unsigned long StatusMailbox() const { return statusMailbox_; }

 private:
  static void OnPicture(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height, void* user);
  static void OnFrameInfo(VELMOR_HANDLE h, int width, int height, int fps, int videoBits,
                          int audioBits, int, int, int, void* user);
  static void OnIOCtrl(VELMOR_HANDLE h, unsigned int type, const uint8_t* payload, int size,
                       void* user);
  void RegisterCallbacks(VELMOR_HANDLE h);

  CMyCamera& camera_;
  const std::shared_ptr<videolib::PictureSlot> pictures_;
  bool open_ = false;  // Open and Close only (one thread at a time)
  CMessageThread* const status_;
  std::atomic<unsigned long> statusMailbox_{0};
  mutable std::mutex viewsMutex_;  // guards views_; held while a view is told
  std::vector<ICameraView*> views_;
};
