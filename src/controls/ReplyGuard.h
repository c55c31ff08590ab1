#pragma once
// The part of a window that a request thread may reach: a reply that arrives
// after the window closed (or after a newer request of the same window
// started) finds nothing to post to and changes nothing.
//
// The window holds it in a shared_ptr, copies that pointer into each
// request's reply callback, and calls Forget() from its destructor; the guard
// outlives the window for as long as a reply may still arrive.
//
// Threads: any thread.  Forget() and NextRequest() on the window's thread;
// Post() queues its work on the window's thread.
#include <QMetaObject>
#include <functional>
#include <mutex>

template <class Window>
class ReplyGuard {
 public:
  explicit ReplyGuard(Window* window) : window_(window) {}
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;

  // From the window's destructor: later replies find no window.
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = nullptr;
  }

  // Numbers a new request; replies to the older ones stop being current.
  unsigned NextRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ++request_;
  }

  // Whether the window is still open and `request` is its latest.
  bool IsCurrent(unsigned request) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_ != nullptr && request_ == request;
  }

  // Queues work for the window on its own thread; nothing when it is gone.
  // The lock keeps the window from being destroyed until the work is queued,
  // and a queued call to a destroyed QObject is dropped by Qt.
  void Post(std::function<void(Window&)> work) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Window* window = window_;
    if (!window) return;
    QMetaObject::invokeMethod(
        window, [window, work = std::move(work)] { work(*window); }, Qt::QueuedConnection);
  }

 private:
  mutable std::mutex mutex_;
  Window* window_;        // guarded by mutex_
  unsigned request_ = 0;  // guarded by mutex_
};
