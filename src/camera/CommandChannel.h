#pragma once
// The command channel: a request goes to the camera through the video
// library and is remembered as pending (one entry per camera and answer
// type, in the IOSendInfo table); the answer arrives on a library thread and
// is routed to the settings window open for the camera's pane; the sweep
// turns an entry that outlived its time-out into a time-out notice.
//
// One channel serves the whole program: the application owns it next to the
// database it writes, and each camera carries a pointer to it (set by the
// camera's creator), so the library's answer callback finds it through the
// camera the pane shows.
//
// An answer nobody waits for (no pending entry of its camera and type) is
// dropped on arrival, before it costs a database call or a queued message;
// the pending entries are mirrored in memory for that check.
//
// Threads: Send from the user-interface and worker threads, OnAnswer on
// library threads, Sweep on the user-interface thread.  The pending table
// lives in the one Camera.db connection, which serialises them; the
// in-memory mirror has its own mutex.  No lock of this file's own is held
// while calling out.  The channel outlives every camera that points to it.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "videolib/VelmorVideoSDK.h"

class CCameraDB;
class CMyCamera;
class ICameraPane;

class CommandChannel {
 public:
  // Whole seconds of the current UTC date and time counted as if they were
  // local time.  Only differences matter.
  using Clock = std::function<int64_t()>;
  static int64_t RealClock();

  // db holds the pending entries; null turns the table off (the request is
  // still sent and its answer still awaited).  clock: tests replace it.
  explicit CommandChannel(CCameraDB* db, Clock clock = RealClock);
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  int64_t Now() const { return clock_(); }

  // Sends type/payload to the camera and adds the pending entry.  A camera
  // that is not connected gets the "Camera Offline" notice and nothing is sent.
  void SendCommand(CMyCamera& camera, uint32_t type, const uint8_t* payload, int size,
                   int timeoutSeconds);

  // An answer for the camera the pane shows (library thread).
  void OnAnswer(ICameraPane& pane, CMyCamera& camera, unsigned int type, const uint8_t* payload,
                int size);

  // Expires entries whose time + time-out is not later than now.
  void SweepPendingCommands(int64_t now);
  void SweepPendingCommands() { SweepPendingCommands(Now()); }

  // Drops the camera's entries: all of them (answerType 0) or one.
  void DropPendingCommands(const std::string& uid, uint32_t answerType = 0);
  // Empties the table (start-up, exit, sign-in, account switch).
  void ClearPendingCommands();

 private:
  using AwaitedKey = std::pair<std::string, uint32_t>;
  void Await(const std::string& uid, uint32_t answerType, int64_t deadline);
  bool IsAwaited(const std::string& uid, uint32_t answerType) const;
  void ForgetAwaited(const std::string& uid, uint32_t answerType);
  void ForgetExpired(int64_t now);

  CCameraDB* const db_;
  const Clock clock_;
  // The answers someone waits for, (uid, answer type) -> the clock value at
  // which the wait ends: the pending rows in memory, so that an answer nobody
  // asked for is dropped before it touches the database or any queue.  Like
  // the table, a second request of the same kind keeps the first deadline.
  // Bounded by our own requests: one entry per camera and answer type.
  mutable std::mutex awaitedMutex_;  // guards awaited_
  std::map<AwaitedKey, int64_t> awaited_;
};

// The IOCtrl callback installed on every attached camera; user is the pane.
// Hands the answer to the channel of the camera the pane shows.
void OnRecvIOCtrl(VELMOR_HANDLE h, unsigned int type, const uint8_t* payload, int size,
                  void* user);

// Checks an answer against the layout of its type: false for an unknown
// type, an empty payload, or one shorter than the fields the client reads.
bool IsAcceptableAnswer(uint32_t type, const uint8_t* payload, size_t size);

// How long the notices raised here stay.
constexpr int kNoticeMs = 3000;
