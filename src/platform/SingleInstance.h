#pragma once
// The guard that keeps one copy of Ravik per user: an exclusive flock on
// "<runtime folder>/<name>.lock".  The kernel drops the lock when the holder
// ends in any way, so a crashed copy never blocks the next start.
#include <string>

class SingleInstanceGuard {
 public:
  // name: appName.  runtimeFolder: empty for XDG_RUNTIME_DIR (else /tmp with
  // the user id in the file name).
  explicit SingleInstanceGuard(const std::string& name, const std::string& runtimeFolder = {});
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // True when this process now holds the lock (or already held it); false
  // when another process holds it.  A lock file that cannot be opened counts
  // as acquired: a start is never refused for a reason the user cannot see.
  bool TryAcquire();
  void Release();

  const std::string& LockPath() const { return lockPath_; }

 private:
  std::string lockPath_;
  int fd_ = -1;
  bool held_ = false;
};
