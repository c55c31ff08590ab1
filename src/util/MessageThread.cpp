#include "util/MessageThread.h"

#include <atomic>
#include <map>

namespace {

std::mutex registryMutex;  // guards registry
std::map<unsigned long, CMessageThread*> registry;
std::atomic<unsigned long> nextId{1};

}  // namespace

CMessageThread::~CMessageThread() { Join(true); }

bool CMessageThread::Start(Handler handler) {
  {
    // A thread whose handler has just decided to end must not be taken for
    // a running one: wait for the handler, then restart what has ended.
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !inHandler_; });
    if (running_ && !ending_) return true;
  }
  if (thread_.joinable()) thread_.join();
  unsigned long id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
    queue_.clear();
    stopping_ = false;
    ending_ = false;
    running_ = true;
    id = id_ = nextId++;
  }
  // Lock order: registryMutex before a thread's mutex_, never the reverse.
  {
    std::lock_guard<std::mutex> reg(registryMutex);
    registry[id] = this;
  }
  thread_ = std::thread([this] { Run(); });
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
      if (queue_.empty()) {  // stopping, nothing left
        ending_ = true;
        break;
      }
      m = std::move(queue_.front());
      queue_.pop_front();
      inHandler_ = true;
    }
    const bool go = handler_(m);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inHandler_ = false;
      if (!go) ending_ = true;
    }
    idle_.notify_all();
    if (!go) break;
  }
  {
    std::lock_guard<std::mutex> reg(registryMutex);
    registry.erase(id_);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  queue_.clear();
}

bool PostThreadMessageTo(unsigned long threadId, ThreadMessage message) {
  std::lock_guard<std::mutex> reg(registryMutex);
  auto it = registry.find(threadId);
  return it != registry.end() && it->second->Post(std::move(message));
}
