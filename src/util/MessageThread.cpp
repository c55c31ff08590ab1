/*
 * Gives each message thread a process-wide id. Start registers the thread in the registry, Post
 * queues under the thread's mutex, and Run hands messages to the handler one at a time. Run marks
 * inHandler_ so that CloseMailbox and Start can wait out a running handler. Mailboxes are further
 * ids mapped to the same thread with a tag, which PostThreadMessageTo stamps on each message.
 * PostThreadMessageTo calls Post while holding the registry lock, so the destructor cannot finish
 * removing the object's mailboxes while a post is under way.
 */
#include "util/MessageThread.h"
#include "util/ThreadSignalStack.h"

#include <atomic>
#include <map>

namespace {

std::mutex registryMutex;  // guards registry and mailboxes
std::map<unsigned long, CMessageThread*> registry;  // threads and their mailboxes by id
std::map<unsigned long, uintptr_t> mailboxes;       // the tag of each open mailbox id
std::atomic<unsigned long> nextId{1};

}  // namespace

CMessageThread::~CMessageThread() {
  Join(true);
  // Mailboxes left open must not lead a later post to this object.
  std::lock_guard<std::mutex> reg(registryMutex);
  // Only this object's mailboxes are removed here; Run has already taken the thread's own id out.
  for (auto it = mailboxes.begin(); it != mailboxes.end();) {
    auto owner = registry.find(it->first);
    if (owner != registry.end() && owner->second == this) {
      registry.erase(owner);
      it = mailboxes.erase(it);
    } else {
      ++it;
    }
  }
}

unsigned long CMessageThread::OpenMailbox(uintptr_t tag) {
  if (tag == 0 || !Running()) return 0;
  // Thread ids and mailbox ids come from one counter, so a mailbox id is not also a thread id.
  const unsigned long id = nextId++;
  std::lock_guard<std::mutex> reg(registryMutex);
  registry[id] = this;
  mailboxes[id] = tag;
  return id;
}

void CMessageThread::CloseMailbox(unsigned long id) {
  uintptr_t tag = 0;
  {
    std::lock_guard<std::mutex> reg(registryMutex);
    auto it = mailboxes.find(id);
    if (it == mailboxes.end()) return;
    tag = it->second;
    mailboxes.erase(it);
    registry.erase(id);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Queued messages of the mailbox are dropped first. The wait then ends once the handler is not
  // running one of its messages, because Run notifies idle_ after every message.
  std::erase_if(queue_, [tag](const ThreadMessage& m) { return m.mailbox == tag; });
  idle_.wait(lock, [this, tag] { return !(inHandler_ && handling_ == tag); });
}

bool CMessageThread::Start(Handler handler) {
  {
    // A thread whose handler has just decided to end must not be taken for
    // a running one: wait for the handler, then restart what has ended.
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !inHandler_; });
    if (running_ && !ending_) return true;
  }
  // An ended thread is joined before a new one replaces it, because assigning to a joinable
  // std::thread terminates the process.
  if (thread_.joinable()) thread_.join();
  unsigned long id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
    queue_.clear();
    stopping_ = false;
    ending_ = false;
    running_ = true;
    // Each start takes a new id, so a post aimed at an earlier run's id finds nothing.
    id = id_ = nextId++;
  }
  // Lock order: registryMutex before a thread's mutex_, never the reverse.
  {
    std::lock_guard<std::mutex> reg(registryMutex);
    registry[id] = this;
  }
  thread_ = std::thread([this] {
    ThreadSignalStack signalStack;
    Run();
  });
  return true;
}

bool CMessageThread::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ && !ending_;
}

unsigned long CMessageThread::Id() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ && !ending_ ? id_ : 0;
}

bool CMessageThread::Post(ThreadMessage message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_ || ending_) return false;
    queue_.push_back(std::move(message));
  }
  wake_.notify_one();
  return true;
}

void CMessageThread::Join(bool stop) {
  if (stop) {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CMessageThread::Run() {
  while (true) {
    ThreadMessage m;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // A stop takes effect only once the queue is empty, so messages queued before Join(true) are
      // still handled.
      if (queue_.empty()) {  // stopping, nothing left
        ending_ = true;
        break;
      }
      m = std::move(queue_.front());
      queue_.pop_front();
      inHandler_ = true;
      handling_ = m.mailbox;
    }
    // The handler runs without the mutex, so a Post from other threads or from the handler itself
    // does not block.
    const bool go = handler_(m);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inHandler_ = false;
      handling_ = 0;
      // ending_ is set under the lock together with clearing inHandler_, so a Start waiting on
      // idle_ sees the thread as ending and restarts it.
      if (!go) ending_ = true;
    }
    idle_.notify_all();
    if (!go) break;
  }
  {
    std::lock_guard<std::mutex> reg(registryMutex);
    // The id leaves the registry before running_ drops, so PostThreadMessageTo stops finding it.
    registry.erase(id_);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  queue_.clear();
}

bool PostThreadMessageTo(unsigned long threadId, ThreadMessage message) {
  std::lock_guard<std::mutex> reg(registryMutex);
  auto it = registry.find(threadId);
  if (it == registry.end()) return false;
  auto box = mailboxes.find(threadId);
  // A post to the thread's own id gets tag 0; a post to a mailbox id gets that mailbox's tag.
  message.mailbox = box == mailboxes.end() ? 0 : box->second;
  return it->second->Post(std::move(message));
}
