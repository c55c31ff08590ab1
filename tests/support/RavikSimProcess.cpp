/*
 * Starts the simulator as a child process and talks to it over loopback HTTP. Launch picks four
 * ports and writes the world file into a new /tmp folder. It then forks and execs the simulator
 * with standard output on a pipe and standard error in sim.log, and reads the pipe until the ready
 * line or the deadline. Once ready, a thread keeps reading that pipe. Stop ends the child, joins
 * the thread, closes the pipe and removes the folder. Request, Control and ControlGet each open a
 * new client to the control port.
 */
#include "support/RavikSimProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/WaitUntil.h"

namespace {

// Generous: the simulator encodes its video loops before it is ready, and CI
// machines are loaded.
constexpr int kReadyTimeoutMs = 180000;

// Binds count sockets at once so the ports differ, then releases them all.
std::vector<int> FreePorts(int count) {
  // All sockets stay open until the loop ends, so the kernel cannot hand out the same port twice.
  // A failed socket, bind or getsockname leaves 0 in that slot. The ports are only known to be
  // free at release; another process may bind one before the simulator does.
  std::vector<int> sockets, ports;
  for (int i = 0; i < count; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads back the chosen port.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ports.push_back(0);
    } else {
      ports.push_back(ntohs(addr.sin_port));
    }
    // Negative descriptors are kept in the list too; the close loop skips them.
    sockets.push_back(fd);
  }
  for (int fd : sockets) {
    if (fd >= 0) ::close(fd);
  }
  return ports;
}

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

}  // namespace

int UnusedLoopbackPort() { return FreePorts(1)[0]; }

// Both video sizes are 64 by 48 at 5 frames per second with a one-second loop.
Json::Value TinySimCamera(const std::string& uid, const std::string& name, const std::string& password,
                          int deviceType, int isShare) {
  Json::Value camera;
  camera["uid"] = uid;
  camera["deviceName"] = name;
  camera["devicePass"] = password;
  camera["deviceType"] = deviceType;
  camera["isShare"] = isShare;
  Json::Value size(Json::arrayValue);
  size.append(64);
  size.append(48);
  camera["hdSize"] = size;
  camera["sdSize"] = size;
  camera["videoFps"] = 5;
  camera["loopSeconds"] = 1;
  return camera;
}

// When RAVIK_SIM_BIN is unset or empty, pid_ stays -1 and Running() is false.
SimProcess::SimProcess(const Json::Value& world) {
  const char* bin = std::getenv("RAVIK_SIM_BIN");
  if (!bin || !*bin) {
    error_ = "RAVIK_SIM_BIN is not set";
    return;
  }
  Launch(bin, WriteJson(world));
}

SimProcess::SimProcess(const std::string& simPath, const std::string& worldJson) {
  Launch(simPath, worldJson);
}

void SimProcess::Launch(const std::string& simPath, const std::string& worldText) {
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the new folder's path.
  char pattern[] = "/tmp/ravik-sim-test-XXXXXX";
  if (!::mkdtemp(pattern)) {
    error_ = "mkdtemp failed";
    return;
  }
  stateDir_ = pattern;
  std::string worldPath = stateDir_ + "/world.json";
  std::ofstream(worldPath) << worldText;
  // The test home keeps every world the program used, so the suite's last
  // test knows which passwords must not show up in what the tests left.
  if (const char* home = std::getenv("HOME"); home && *home) {
    // Shared by every SimProcess in this process. Together with the process id it keeps file names
    // apart between processes that share HOME.
    static std::atomic<int> worlds{0};
    const std::string folder = std::string(home) + "/sim-worlds";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::ofstream(folder + "/world-" + std::to_string(::getpid()) + "-" + std::to_string(worlds++) + ".json")
        << worldText;
  }

  // Slots are used in a fixed order: cloud, download, link, control.
  std::vector<int> ports = FreePorts(4);
  cloudPort_ = ports[0];
  downloadPort_ = ports[1];
  linkPort_ = ports[2];
  controlPort_ = ports[3];

  int out[2];
  if (::pipe(out) != 0) {
    error_ = "pipe failed";
    return;
  }
  std::vector<std::string> args = {simPath,
                                   "--world", worldPath,
                                   "--state", stateDir_,
                                   "--cloud-port", std::to_string(cloudPort_),
                                   "--download-port", std::to_string(downloadPort_),
                                   "--link-port", std::to_string(linkPort_),
                                   "--control-port", std::to_string(controlPort_)};
  std::string logPath = stateDir_ + "/sim.log";
  pid_ = ::fork();
  // Runs in the child. Its standard output goes into the pipe and standard error into sim.log,
  // truncated with mode 0600. _exit(127) is reached only if execv fails, and it skips the parent's
  // atexit handlers.
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) ::dup2(log, STDERR_FILENO);
    ::close(out[0]);
    std::vector<char*> argv;
    // The non-const data() yields the char* that execv takes; args outlives the call.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(simPath.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent closes its write end first, so once the child's copies close, read returns 0
  // instead of blocking.
  if (pid_ < 0) {
    ::close(out[0]);
    error_ = "fork failed";
    return;
  }
  out_ = out[0];
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
  // The remaining time is recomputed each pass. A poll timeout or error just loops, and the loop
  // ends when left reaches 0.
  while (!ready_) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) break;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) continue;
    char buffer[256];
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    // A read of 0 means end of file: no process holds the write end any more.
    if (n <= 0) break;  // the simulator ended
    seen.append(buffer, static_cast<size_t>(n));
    // The search runs over all text seen so far, so a ready line split across two reads still
    // matches.
    ready_ = seen.find("ravik-sim ready\n") != std::string::npos;
  }
  if (ready_) {
    const int fd = out_;
    // The thread copies the descriptor and reads until end of file or error. Stop closes out_ only
    // after joining, so the descriptor stays open while the thread reads.
    drain_ = std::thread([fd] {
      char sink[512];
      while (::read(fd, sink, sizeof sink) > 0) {
      }
    });
  } else {
    std::ifstream log(logPath);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Keeps the log's last 4000 characters; a 10000-character log gives substr(6000).
    error_ = "ravik-sim did not get ready; its log:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
  }
}

SimProcess::~SimProcess() { Stop(); }

void SimProcess::Stop() {
  // A second Stop skips the signals because pid_ is then -1.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Checks waitpid without blocking every 100 ms for up to 30 s.
    const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 30s, 100ms);
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    // After SIGKILL this is false; it is true only for a normal exit with status 0 within the
    // wait.
    endedCleanly_ = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
  }
  ready_ = false;
  // The child has been reaped by now, so the thread's read sees end of file. When the ready line
  // never came, no thread was started.
  if (drain_.joinable()) drain_.join();  // ends with the simulator's output
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  // Setting RAVIK_KEEP_SIM_STATE to any value keeps the folder for inspection.
  if (!stateDir_.empty() && std::getenv("RAVIK_KEEP_SIM_STATE") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(stateDir_, ignored);
  }
  stateDir_.clear();
}

int SimProcess::Request(const std::string& method, const std::string& path, std::string* body) const {
  httplib::Client client("127.0.0.1", controlPort_);
  client.set_read_timeout(60, 0);
  // Any method other than GET or DELETE is sent as a POST with an empty text/plain body.
  httplib::Result res = method == "GET"      ? client.Get(path.c_str())
                        : method == "DELETE" ? client.Delete(path.c_str())
                                             : client.Post(path.c_str(), "", "text/plain");
  // Returns 0 when no response arrived within the 60 s read time-out.
  if (!res) return 0;
  if (body) *body = res->body;
  return res->status;
}

std::string SimProcess::Control(const std::string& path, const Json::Value& body) const {
  httplib::Client client("127.0.0.1", controlPort_);
  client.set_read_timeout(60, 0);
  auto res = client.Post(path.c_str(), WriteJson(body), "application/json");
  // A failed request or a non-200 status returns "", the same as an empty 200 reply.
  if (!res || res->status != 200) return std::string();
  return res->body;
}

Json::Value SimProcess::ControlGet(const std::string& path) const {
  httplib::Client client("127.0.0.1", controlPort_);
  client.set_read_timeout(60, 0);
  auto res = client.Get(path.c_str());
  Json::Value value;
  if (!res || res->status != 200) return value;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // Parse errors are not checked; the caller gets whatever value holds after the attempt.
  reader->parse(res->body.data(), res->body.data() + res->body.size(), &value, &errors);
  return value;
}
