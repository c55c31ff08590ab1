#pragma once
// The command channel: a request goes to the camera through the video
// library and is remembered as pending (one entry per camera and answer
// type, in the IOSendInfo table); the answer arrives on a library thread and
// is routed to the settings window open for that camera (its answer poster,
// registered here by camera); the sweep turns an entry that outlived its
// time-out into a time-out notice.
//
// One channel serves the whole program: the application owns it next to the
// database it writes, and each camera carries a pointer to it (set by the
// camera's creator), so the camera session's answer callback finds it
// through its camera.
//
// The pending entries live in memory, where answers and the sweep claim
// them (an entry is answered or expires, never both); the IOSendInfo rows
// follow on the channel's own writer thread, in the same order, because a
// commit waits for the disk and requests are sent from the user-interface
// thread.  An answer nobody waits for any more (it came after its entry
// expired, or it is the second answer to a request sent twice) still goes to
// the camera's open settings window, which shows what the camera says: one
// such answer per finished wait.  Any other answer nobody waits for (never
// asked for, or a flood) is dropped on arrival, before it costs a database
// call or a queued message.
//
// Threads: Send from the user-interface and worker threads, OnAnswer on
// library threads, Sweep on the user-interface thread.  The entries have
// their own mutex; no lock of this file's own is held while calling out.
// The channel outlives every camera that points to it, and its database
// outlives the channel (the destructor writes what is queued).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/MessageThread.h"
#include "util/SerialWorker.h"
#include "videolib/VelmorVideoSDK.h"

class CCameraDB;
class CCameraList;
class CMyCamera;

class CommandChannel {
 public:
  // Whole seconds of the current UTC date and time counted as if they were
  // local time.  Only differences matter.
  using Clock = std::function<int64_t()>;
  static int64_t RealClock();

  // db holds the pending entries; null turns the table off (the request is
  // still sent and its answer still awaited).  cameras: the list whose
  // cameras send through the channel; an expired request of a camera that
  // left it tells nobody.  It outlives the channel.  clock: tests replace it.
  CommandChannel(CCameraDB* db, CCameraList& cameras, Clock clock = RealClock);
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  int64_t Now() const { return clock_(); }

  // Sends type/payload to the camera and adds the pending entry.  A camera
  // that is not connected gets the "Camera Offline" notice and nothing is sent.
  void SendCommand(CMyCamera& camera, uint32_t type, const uint8_t* payload, int size,
                   int timeoutSeconds);

  // Where a camera's answers and time-outs go while its settings window is
  // open; the poster returns false once its window is gone.  Any thread.
  using AnswerPoster = std::function<bool(ThreadMessage)>;
  void SetAnswerPoster(const CMyCamera& camera, AnswerPoster poster);
  void ClearAnswerPoster(const CMyCamera& camera);
  // Whether a settings window of camera takes its answers now.
  bool HasSettingsWindow(const CMyCamera& camera) const;

  // An answer from the camera (library thread).  True when it was the
  // settings record that the "Camera Settings" command asked for: the
  // camera's views are to open the settings window.
  bool OnAnswer(CMyCamera& camera, unsigned int type, const uint8_t* payload, int size);

  // Expires entries whose time + time-out is not later than now.
  void SweepPendingCommands(int64_t now);
  void SweepPendingCommands() { SweepPendingCommands(Now()); }

  // Drops the camera's entries: all of them (answerType 0) or one.
  void DropPendingCommands(const std::string& uid, uint32_t answerType = 0);
  // Empties the table (start-up, exit, sign-in, account switch).
  void ClearPendingCommands();

  // Waits until the rows of everything done so far are written (tests).
  void FlushWrites() { writer_.Flush(); }

 private:
  using AwaitedKey = std::pair<std::string, uint32_t>;
  struct Awaited {
    int64_t deadline = 0;  // the clock value at which the wait ends
    int64_t camera = 0;    // the camera's identity (CCameraList::IdentityOf)
    uint64_t order = 0;    // expirations are reported in the order of the requests
  };
  struct Expired {
    std::string uid;
    uint32_t answerType = 0;
    int64_t camera = 0;
  };
  // False when an entry of that camera and type was already waiting (it
  // keeps its deadline, as the table keeps its first row).
  bool Await(const std::string& uid, uint32_t answerType, Awaited awaited);
  bool IsAwaited(const std::string& uid, uint32_t answerType) const;
  // Takes the entry; false when the sweep or another answer took it first.
  bool Claim(const std::string& uid, uint32_t answerType);
  // Takes the one late answer that a finished wait of that camera and type
  // allows; false when there is none.
  bool ClaimLate(const std::string& uid, uint32_t answerType);
  void ForgetAwaited(const std::string& uid, uint32_t answerType);
  std::vector<Expired> TakeExpired(int64_t now);
  // Queues a change of the table for the writer thread (no table: nothing).
  void Write(std::function<void(CCameraDB&)> change);
  // Posts to the camera's settings window; false when none is open.
  bool PostToSettingsWindow(int64_t camera, ThreadMessage message);
  void OnExpired(const Expired& expired);

  CCameraDB* const db_;
  CCameraList& cameras_;
  const Clock clock_;
  // The answers someone waits for, by camera and answer type.  Bounded by
  // our own requests: one entry per camera and answer type.
  mutable std::mutex awaitedMutex_;  // guards awaited_ and finished_
  std::map<AwaitedKey, Awaited> awaited_;
  // Waits that ended (answered or expired) and may still take one late
  // answer; bounded like awaited_.
  std::set<AwaitedKey> finished_;
  uint64_t nextOrder_ = 0;  // guarded by awaitedMutex_
  // The open settings windows by camera identity (CCameraList::IdentityOf).
  mutable std::mutex postersMutex_;  // guards posters_; never held while posting
  std::map<int64_t, AnswerPoster> posters_;
  SerialWorker writer_;  // last: it writes what is queued before the rest goes
};

// Checks an answer against the layout of its type: false for an unknown
// type, an empty payload, or one shorter than the fields the client reads.
bool IsAcceptableAnswer(uint32_t type, const uint8_t* payload, size_t size);

// How long the notices raised here stay.
constexpr int kNoticeMs = 3000;
