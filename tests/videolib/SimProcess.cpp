#include "SimProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace videolib_test {

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(const std::string& simPath, const std::string& worldJson, std::string* error) {
  char pattern[] = "/tmp/ravik-sim-test.XXXXXX";
  if (!mkdtemp(pattern)) {
    *error = "mkdtemp failed";
    return false;
  }
  stateDir_ = pattern;
  const std::string world = stateDir_ + "/world.json";
  std::ofstream(world) << worldJson;
  linkPort_ = FreePort();
  controlPort_ = FreePort();
  const std::string cloud = std::to_string(FreePort()), download = std::to_string(FreePort());
  const std::string link = std::to_string(linkPort_), control = std::to_string(controlPort_);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execl(simPath.c_str(), simPath.c_str(), "--world", world.c_str(), "--state", stateDir_.c_str(),
            "--cloud-port", cloud.c_str(), "--download-port", download.c_str(), "--link-port",
            link.c_str(), "--control-port", control.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, size_t(n));
    if (seen.find("ravik-sim ready") != std::string::npos) {
      const int fd = out_;
      drain_ = std::thread([fd] {
        char sink[512];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
      });
      return true;
    }
  }
  *error = "ravik-sim did not get ready; it printed: " + seen;
  Stop();
  return false;
}

void SimProcess::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(50000);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (drain_.joinable()) drain_.join();
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  if (!stateDir_.empty()) std::filesystem::remove_all(stateDir_);
  stateDir_.clear();
}

int SimProcess::Control(const std::string& method, const std::string& path, std::string* body) const {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(controlPort_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return 0;
  }
  const std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
                              "Content-Length: 0\r\nConnection: close\r\n\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
    ::close(fd);
    return 0;
  }
  std::string reply;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, size_t(n));
  ::close(fd);
  int status = 0;
  std::sscanf(reply.c_str(), "HTTP/%*s %d", &status);
  const size_t split = reply.find("\r\n\r\n");
  if (body) *body = split == std::string::npos ? "" : reply.substr(split + 4);
  return status;
}

}  // namespace videolib_test
