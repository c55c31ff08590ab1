#pragma once
// Calls into an object from threads that may outlive it: a recording's
// writer and finisher report to their camera, and go on writing after the
// camera was released.  Each call passes the gate; once Close has returned,
// no call runs any more, and a call in progress was waited for (a report,
// never a disk write).  Shared by the object and whoever calls it.
//
// Threads: any.  A call must not Close its own gate.
#include <mutex>

namespace videolib {

class CallGate {
 public:
  // Runs call unless the gate is closed; false when it did not run.
  template <typename Call>
  bool Pass(Call&& call) {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_) return false;
    call();
    return true;
  }
  void Close() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
  }

 private:
  std::mutex lock_;
  bool closed_ = false;  // guarded by lock_
};

}  // namespace videolib
