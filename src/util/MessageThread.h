#pragma once
// A plain message thread: one std::thread draining a queue of
// (message, wParam, lParam, data) in arrival order.  Each thread gets a
// process-wide id, so that any thread (and the video library, through the
// poster the camera layer installs) can post to it by id.
//
// A message that carries bytes (an IOCtrl answer, a status record) owns a
// copy of them in `data`; the receiver reads it in place and the copy is
// freed when the handler returns.
//
// A thread may have mailboxes: further process-wide ids whose messages it
// handles, each marked with the tag of its mailbox, so that one thread can
// serve many senders that each post to an id of their own (the video
// library posts a camera's status to the id it was given).
//
// Threads: Post and PostThreadMessageTo from any thread; Start and Join from
// the owner's thread, never from the message thread itself.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct ThreadMessage {
  unsigned int message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  std::vector<uint8_t> data;
  // The tag of the mailbox it was posted to; 0: posted to the thread itself.
  uintptr_t mailbox = 0;
};

class CMessageThread {
 public:
  // Returns false to end the thread after this message.
  using Handler = std::function<bool(const ThreadMessage&)>;

  CMessageThread() = default;
  CMessageThread(const CMessageThread&) = delete;
  CMessageThread& operator=(const CMessageThread&) = delete;
  // Ends the thread the hard way (no message handled after the current one).
  ~CMessageThread();

  // Starts the thread when it is not running (or is ending: its handler
  // returned false); true when it runs afterwards.  Never from the thread itself.
  bool Start(Handler handler);
  bool Running() const;
  // 0 while not running.
  unsigned long Id() const;
  // False when the thread is not running (the message is dropped).
  bool Post(ThreadMessage message);
  // Waits for the thread to end by itself (after its handler returned false)
  // or, with `stop`, asks it to end after the messages already queued.
  void Join(bool stop = false);

  // A new id whose messages this thread handles with `mailbox` set to tag
  // (not 0); 0 when the thread is not running.  Never from the thread itself.
  unsigned long OpenMailbox(uintptr_t tag);
  // Later posts to the id fail, its messages still queued are dropped, and a
  // handler running one of them is waited for: after the call nothing of
  // the mailbox is handled any more.  Never from the thread itself.
  void CloseMailbox(unsigned long id);

 private:
  void Run();

  mutable std::mutex mutex_;  // guards queue_ and the flags below, id_
  std::condition_variable wake_;  // a message or a stop request
  std::condition_variable idle_;  // inHandler_ went false
  std::deque<ThreadMessage> queue_;
  bool stopping_ = false;
  bool running_ = false;
  bool ending_ = false;     // the loop has decided to end; nothing more is taken
  bool inHandler_ = false;
  uintptr_t handling_ = 0;  // the mailbox of the message being handled
  unsigned long id_ = 0;
  Handler handler_;     // written only before the thread starts
  std::thread thread_;  // started and joined by the owner's thread
};

// Posts to the message thread with that id; false when none runs.
bool PostThreadMessageTo(unsigned long threadId, ThreadMessage message);
