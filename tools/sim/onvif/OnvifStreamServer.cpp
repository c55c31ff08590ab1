/*
 * Runs the RTSP server as a child process. Start writes an initial position file for each PTZ
 * camera, builds one command line with a main and a sub mount per camera, forks and execs Python,
 * and reads the child's first stdout line for "PORT <n>". WritePosition replaces a camera's
 * position file whole by renaming. Stop ends the child with SIGTERM, then SIGKILL after 5 s, and
 * closes the pipe; it runs on a failed start and in the destructor.
 */
#include "OnvifStreamServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {
// How long Start waits for the child's PORT line, and how long Stop waits after SIGTERM before
// SIGKILL.
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(5);
}  // namespace

OnvifStreamServer::~OnvifStreamServer() { Stop(); }

// For camera "door" in folder "/s/onvif-ptz" this is "/s/onvif-ptz/door.ptz".
std::string OnvifStreamServer::PositionFile(const std::string& name) const { return folder_ + "/" + name + ".ptz"; }

void OnvifStreamServer::WritePosition(const std::string& name, const PtzPosition& position) const {
  // Written aside and renamed, so the server never reads half a line.
  const std::string path = PositionFile(name);
  // A failed write or flush returns before the rename, so the previous file stays in force.
  const std::string aside = path + ".new";
  {
    std::ofstream out(aside, std::ios::trunc);
    out << position.pan << " " << position.tilt << " " << position.zoom << "\n";
    if (!out.flush()) return;
  }
  std::rename(aside.c_str(), path.c_str());
}

bool OnvifStreamServer::Start(const std::string& script, const std::vector<OnvifCameraConfig>& cameras, int port,
                              const std::string& folder, std::string* error) {
  folder_ = folder;
  ::mkdir(folder_.c_str(), 0700);
  std::vector<std::string> args = {"/usr/bin/python3", script, "--port", std::to_string(port)};
  for (const OnvifCameraConfig& camera : cameras) {
    auto source = [&](int width, int height) {
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      // For a 1280x720, 15 fps camera "door", a PTZ camera gives
      // "ptz:h264:1280x720:15:<folder>/door.ptz" and a fixed one gives "live:h264:1280x720:15:0".
      if (camera.ptz) return "ptz:h264:" + size + ":" + std::to_string(camera.fps) + ":" + PositionFile(camera.name);
      return "live:h264:" + size + ":" + std::to_string(camera.fps) + ":0";
    };
    // The file exists, at the home position 0 0 0, before the server first reads it.
    if (camera.ptz) WritePosition(camera.name, {});
    args.push_back("/" + camera.name + "/main=" + source(camera.mainWidth, camera.mainHeight));
    args.push_back("/" + camera.name + "/sub=" + source(camera.subWidth, camera.subHeight));
  }
  int pipeEnds[2];
  // Both ends are close-on-exec. In the child, dup2 puts the write end on stdout without that
  // flag, so only stdout carries it across exec.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    *error = "pipe failed";
    return false;
  }
  // argv points into args and is built before fork, so the child only makes system calls.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The parent's pid is taken before fork for the check in the child.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    // The server ends with the simulator, even one that is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the simulator died before prctl ran, the child was already reparented and would never get
    // the death signal, so it exits.
    if (::getppid() != parent) ::_exit(1);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    // None of the simulator's listening sockets stays open in the server.
    ::close_range(3, ~0U, 0);
    // The signal mask is inherited across fork and exec. Clearing it lets the server receive
    // SIGTERM from Stop and from the death signal.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  out_ = pipeEnds[0];
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // Reads until a newline, 256 bytes, end of file, a poll timeout or error, or the deadline,
  // whichever comes first.
  while (line.find('\n') == std::string::npos && line.size() < 256) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiting{out_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[64];
    const ssize_t got = ::read(out_, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  // Only the first line counts: "PORT 8554" sets port_ to 8554. Anything else, including no output
  // from a child that died, stops the child and fails.
  if (std::sscanf(line.c_str(), "PORT %d", &port_) != 1 || port_ <= 0) {
    *error = "the RTSP server (" + script + ") did not start; its messages are in the simulator's log";
    Stop();
    return false;
  }
  return true;
}

void OnvifStreamServer::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    // Polls every 20 ms. waitpid returns the pid once the child is reaped, or -1 on error, and
    // either ends the loop.
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }
  // Resetting out_ and pid_ makes a second Stop, such as the destructor's after a failed Start, do
  // nothing.
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}
