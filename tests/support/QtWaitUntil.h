#pragma once
// WaitUntil for tests on a Qt thread: while it waits, the thread's events run
// (queued replies, timers, deleteLater), as they would in the program's own
// event loop.
//
// Threads: the calling thread only, which owns the objects the events go to.
#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <functional>
#include <thread>

#include "support/WaitUntil.h"

namespace test_support {

inline bool WaitUntilWithEvents(const std::function<bool()>& condition,
                                std::chrono::milliseconds limit = kDefaultWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace test_support

using test_support::WaitUntilWithEvents;
