/*
 * Each CMessageThread runs a worker that hands queued ThreadMessages to its handler, and a
 * process-wide registry maps ids to running threads so PostThreadMessageTo and the library's
 * poster can reach one by id. Start registers, Post queues and wakes, Join stops and waits.
 */
#include "camera/MessageThread.h"

#include <atomic>
#include <cstring>
#include <map>

#include "videolib/VelmorVideoSDK.h"

namespace {

std::mutex registryMutex;  // guards registry
std::map<unsigned long, CMessageThread*> registry;
// Ids start at 1 and only grow, so 0 from Id() means not running and a restarted thread never
// answers to its old id.
std::atomic<unsigned long> nextId{1};

void LibraryPoster(unsigned long threadId, unsigned int message, uintptr_t wParam,
                   const void* lParam) {
  ThreadMessage m;
  m.message = message;
  m.wParam = wParam;
  if (message == VELMOR_MSG_CONNECT_STATUS && lParam) {
    m.data.resize(sizeof(CameraConnectStatus));
    std::memcpy(m.data.data(), lParam, sizeof(CameraConnectStatus));
  }
  PostThreadMessageTo(threadId, std::move(m));
}

}  // namespace

CMessageThread::~CMessageThread() { Join(true); }

bool CMessageThread::Start(Handler handler) {
  unsigned long id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return true;
    if (thread_.joinable()) thread_.join();  // a thread that ended by itself
    handler_ = std::move(handler);
    queue_.clear();
    stopping_ = false;
    running_ = true;
    id = id_ = nextId++;
  }
  // Lock order: registryMutex before a thread's mutex_, never the reverse.
  {
    std::lock_guard<std::mutex> reg(registryMutex);
    registry[id] = this;
  }
  // Run locks mutex_ first, so the new thread cannot touch the queue until thread_ has been
  // assigned.
  std::lock_guard<std::mutex> lock(mutex_);
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool CMessageThread::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

unsigned long CMessageThread::Id() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ ? id_ : 0;
}

bool CMessageThread::Post(ThreadMessage message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_) return false;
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
  // A handler that joins its own thread only sets the stop flag, since a thread cannot join
  // itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CMessageThread::Run() {
  while (true) {
    ThreadMessage m;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Messages already queued when a stop is asked are still handled; the loop ends only once
      // the queue is empty or the handler returns false.
      if (queue_.empty()) break;  // stopping, nothing left
      m = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!handler_(m)) break;
  }
  {
    // Leaving the registry before running_ goes false means a post by id finds either a registered
    // running thread or nothing.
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

void InstallVideoLibraryPoster() { apiSetThreadMessagePoster(LibraryPoster); }
