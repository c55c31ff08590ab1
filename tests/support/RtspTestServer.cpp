/*
 * Starts and stops the RTSP test server as a child process and prepares the files it serves.
 * MakeStream encodes a file once with ffmpeg through RunQuiet and returns an existing file of the
 * same name without encoding it again. Start forks the system python3 on the server script,
 * passing each mount as a path=file argument. It then reads the child's stdout through a pipe
 * until a line beginning with "PORT " gives the bound port. Stop is also called at the start of
 * Start and after a failed start; it ends and reaps the child and sets pid_ to -1, so Running()
 * turns false.
 */
#include "support/RtspTestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/WaitUntil.h"

#ifndef RAVIK_RTSP_SERVER_SCRIPT
#error RAVIK_RTSP_SERVER_SCRIPT must name tests/support/rtsp-test-server.py
#endif

namespace {

// Runs args as a child process with stdout and stderr sent to /dev/null and returns its exit code.
// It returns -1 when fork fails or the child ended by a signal, and 127 when execvp could not
// start the program.
int RunQuiet(std::vector<std::string> args) {
  std::vector<char*> argv;
  // args is taken by value, so data() gives the writable char* that execvp wants, and the pointers
  // stay valid until waitpid returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string RtspTestServer::MakeStream(const std::string& dir, const std::string& codec, int width,
                                       int height, int seconds) {
  const bool h265 = codec == "h265";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string path = dir + "/test-" + size + "-" + std::to_string(seconds) + "s." + codec;
  // The name holds the size and length, e.g. 640x480 for 10 s gives dir/test-640x480-10s.h264, so
  // a readable file of that name is returned without running ffmpeg.
  if (::access(path.c_str(), R_OK) == 0) return path;
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                    "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25",
                                    "-t", std::to_string(seconds), "-pix_fmt", "yuv420p"};
  if (h265) {
    for (const char* a : {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                          "bframes=0:keyint=25:min-keyint=25:log-level=error", "-bsf:v",
                          "hevc_metadata=aud=insert", "-f", "hevc"})
      args.push_back(a);
  } else {
    for (const char* a : {"-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-g", "25",
                          "-bsf:v", "h264_metadata=aud=insert", "-f", "h264"})
      args.push_back(a);
  }
  // ffmpeg writes to a .part file that is renamed into place only after it succeeds, so the access
  // check above never returns a half-written stream.
  const std::string partial = path + ".part";
  args.push_back(partial);
  if (RunQuiet(args) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) return "";
  return path;
}

bool RtspTestServer::Start(const std::vector<Mount>& mounts, const std::string& user,
                           const std::string& password, const std::string& logDir, int port,
                           bool tone) {
  // Ends any previous server first, so one object owns at most one child.
  Stop();
  std::vector<std::string> args = {"/usr/bin/python3", RAVIK_RTSP_SERVER_SCRIPT, "--port",
                                    std::to_string(port)};
  if (!user.empty()) {
    args.insert(args.end(), {"--user", user, "--password", password});
  }
  if (tone) args.push_back("--tone");
  for (const Mount& m : mounts) args.push_back(m.path + "=" + m.file);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of the server after exec; the copy made by dup2 onto fd 1
  // does not carry the flag, so only stdout reaches the server.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  const std::string log = logDir + "/rtsp.log";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipeFds[1], 1);
    // The server's stderr is appended to logDir/rtsp.log; if that file cannot be opened, stderr
    // stays inherited.
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err >= 0) ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (pid_ < 0) {
    ::close(pipeFds[0]);
    error_ = "fork failed";
    return false;
  }
  // The one line "PORT <n>", within 20 s.
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls in 200 ms steps until a line feed arrives or 20 s pass. The parent has closed its copy
  // of the write end, so read returns 0 once the child exits, and that ends the wait early.
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[128];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, size_t(n));
  }
  ::close(pipeFds[0]);
  // Empty output, an early exit or a timeout all fail this prefix check; the child is then stopped
  // and the error names the log.
  if (line.rfind("PORT ", 0) != 0) {
    error_ = "the RTSP server did not start (see " + log + ")";
    Stop();
    return false;
  }
  // atoi reads the digits after the five-character prefix, e.g. "PORT 8554\n" gives 8554; text
  // that is not a number gives 0, and Start returns false.
  port_ = std::atoi(line.c_str() + 5);
  return port_ > 0;
}

void RtspTestServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Checks every 100 ms for up to 5 s whether the child exited after SIGTERM, then kills it with
  // SIGKILL and reaps it.
  if (!WaitUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5s, 100ms)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

// port_ is the port the server reported, so the URL only points at a server after a successful
// Start.
std::string RtspTestServer::Url(const std::string& path) const {
  return "rtsp://127.0.0.1:" + std::to_string(port_) + path;
}
