/*
 * Builds the lock file path once in the constructor, then TryAcquire takes a non-blocking
 * exclusive flock on it. Release and the destructor close the descriptor, which drops the lock.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

SingleInstanceGuard::SingleInstanceGuard(const std::string& name, const std::string& runtimeFolder) {
  std::string folder = runtimeFolder;
  if (folder.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
      folder = runtime;
  }
  if (folder.empty())
    lockPath_ = "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
  else
    lockPath_ = folder + (folder.back() == '/' ? "" : "/") + name + ".lock";
}

SingleInstanceGuard::~SingleInstanceGuard() { Release(); }

bool SingleInstanceGuard::TryAcquire() {
  if (held_) return true;
  // The descriptor stays open after a refused attempt, so a later TryAcquire reuses it.
  if (fd_ < 0) fd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    held_ = true;
    return true;
  }
  int result;
  do {
    result = flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    held_ = true;
    return true;
  }
  // Only EWOULDBLOCK means that another process holds the lock.
  if (errno != EWOULDBLOCK) {
    held_ = true;  // locking unsupported here (odd file system): do not refuse the start
    return true;
  }
  return false;
}

void SingleInstanceGuard::Release() {
  if (fd_ >= 0) close(fd_);  // closing drops the lock
  fd_ = -1;
  held_ = false;
}
