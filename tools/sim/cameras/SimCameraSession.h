#pragma once
// One signed-in link between a client and a simulated camera.
// Run() is called on the connection's thread: it reads and handles the
// client's messages while a sender thread of its own paces video (the
// shared loop, fresh capture time stamps), tone audio, status, IOCtrl answers
// and keep-alives.  Drop() and Wake() may be called from any thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SimCamera.h"
#include "link/LinkConnection.h"

class SimCameraSession {
 public:
  SimCameraSession(std::shared_ptr<SimCamera> camera, std::unique_ptr<LinkConnection> link);
  ~SimCameraSession();

  // Blocks until the link ends.
  void Run();
  // Ends the link: closed at once, or `silent` (no more traffic either way;
  // the socket stays open until the client gives up).
  void Drop(bool silent);
  // The camera's shared state (quality, status) changed.
  void Wake();

 private:
  struct Pending {
    int64_t dueMs;
    LinkBytes frame;  // empty: drop the link and make the camera rejoin later
    int rejoinAfterMs = 0;
  };

  void HandleMessage(const LinkMessage& m);
  void HandleIoCtrl(const LinkMessage& m);
  void SenderLoop();
  bool SendShaped(const LinkBytes& bytes);
  bool SendVideoFrame(int64_t schedUs, int64_t nowUs);
  bool SendAudioPacket(int64_t schedUs, int64_t nowUs);

  const std::shared_ptr<SimCamera> camera_;
  const std::unique_ptr<LinkConnection> link_;

  std::mutex lock_;  // guards the fields below
  std::condition_variable wake_;
  bool stopping_ = false;
  bool silent_ = false;
  bool videoOn_ = false;
  bool audioOn_ = false;
  bool statusDirty_ = true;
  bool changed_ = false;  // set by every notifier so no wake-up is lost
  int quality_ = -1;
  std::deque<Pending> pending_;

  // Sender thread only.
  std::thread sender_;
  LinkBytes out_;  // reused for every frame
  std::shared_ptr<const SimVideoLoop> loop_;
  size_t loopIndex_ = 0;
  uint32_t sequence_ = 0;
  int64_t videoStartUs_ = 0;
  int64_t videoCount_ = 0;
  int64_t audioStartUs_ = 0;
  int64_t audioCount_ = 0;
  size_t tonePos_ = 0;
  int64_t nextStatusMs_ = 0;
  int64_t sendAllowedUs_ = 0;
};
