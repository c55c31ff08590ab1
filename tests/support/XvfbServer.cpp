/*
 * Runs a private Xvfb server as a child process for as long as an XvfbServer object lives. The
 * constructor forks Xvfb with -displayfd aimed at a pipe and reads the display number Xvfb writes
 * there, stored as ":N". Any failure sets error_, kills and reaps the child, and leaves pid_ at
 * -1. The destructor sends SIGTERM, falls back to SIGKILL, and reaps the child through WaitForExit
 * in both cases.
 */
#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/WaitUntil.h"

namespace {

constexpr int kStartLimitMs = 60000;  // Xvfb on a loaded two-core machine
constexpr int kStopLimitMs = 10000;

// True once the child has been reaped here. ECHILD also counts as gone, so a child that can no
// longer be waited for does not hold the wait for the full limit.
bool WaitForExit(pid_t pid, int limitMs) {
  return WaitUntil(
      [pid] {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
      },
      std::chrono::milliseconds(limitMs));
}

}  // namespace

bool XvfbServer::Available() {
  const char* path = std::getenv("PATH");
  // Without PATH, only /usr/bin and /bin are searched; empty entries are skipped rather than read
  // as the current folder.
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && ::access((folder + "/Xvfb").c_str(), X_OK) == 0) return true;
  }
  return false;
}

XvfbServer::XvfbServer(const std::string& screen) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return;
  }
  if (pid_ == 0) {
    // The write end must survive exec; it is the one descriptor Xvfb reports on.
    const int fd = ::dup(report[1]);
    const std::string fdText = std::to_string(fd);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(devNull, STDOUT_FILENO);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(report[1]);
  // Xvfb writes the display number and a line feed once it accepts clients.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (text.find('\n') == std::string::npos) {
    // Each poll waits only for the time left before the deadline, so the whole start stays within
    // kStartLimitMs.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error_ = "Xvfb reported no display in time";
      break;
    }
    pollfd p{report[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "Xvfb ended before reporting a display";
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
    // A display number is a few digits; more than 64 bytes without a line feed ends the wait as a
    // failure.
    if (text.size() > 64) {
      error_ = "Xvfb reported something unexpected";
      break;
    }
  }
  ::close(report[0]);
  if (error_.empty()) {
    // Keeps the text before the line feed, e.g. "1\n" gives ":1"; an empty number or any non-digit
    // is an error.
    const std::string number = text.substr(0, text.find('\n'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      error_ = "Xvfb reported '" + number + "'";
    } else {
      display_ = ":" + number;
    }
  }
  if (!error_.empty()) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_, kStopLimitMs);
    pid_ = -1;
  }
}

XvfbServer::~XvfbServer() {
  // Nothing to stop when the start failed, because pid_ was reset to -1.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!WaitForExit(pid_, kStopLimitMs)) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_, kStopLimitMs);
  }
}
