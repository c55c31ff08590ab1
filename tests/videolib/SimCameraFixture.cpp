/*
 * Starts one simulator process for the whole suite with a world of two cameras, initialises the
 * library and points it at the simulator's link server. A failed start is kept in startError_, so
 * each test's SetUp fails with the reason instead of running against nothing. Also launches the
 * ravik-cam recorder as a child process whose standard output is read through a pipe.
 */
#include "SimCameraFixture.h"

#include <unistd.h>


namespace videolib_test {

namespace {
const char* kWorld = R"({"accounts": [{"user": "t@ravik.test", "password": "pw-123456", "cameras": [
  {"uid": "RVKT-000001-AAA", "deviceName": "Hall", "devicePass": "pass-one", "deviceType": 8,
   "isShare": 0, "videoFps": 25, "toneHz": 1000},
  {"uid": "RVKT-000002-BBB", "deviceName": "Yard", "devicePass": "pass-two", "deviceType": 8,
   "isShare": 0, "videoFps": 25, "toneHz": 700}]}]})";
}  // namespace

SimProcess* SimCamera::sim_ = nullptr;
std::string SimCamera::startError_;

void SimCamera::SetUpTestSuite() {
  // A second call while the simulator exists does nothing, so the library is initialised only
  // once.
  if (sim_) return;
  sim_ = new SimProcess();
  std::string error;
  if (!sim_->Start(RAVIK_SIM_PATH, kWorld, &error)) {
    startError_ = error;
    return;
  }
  apiInitVelmorVideoSDK();
  apiSetLinkServer(sim_->LinkServer().c_str());
}

void SimCamera::TearDownTestSuite() {
  apiReleaseVelmorVideoSDK();
  delete sim_;
  sim_ = nullptr;
}

RavikCamRecording StartRavikCamRecording(const std::string& linkServer, const char* seconds,
                                         const std::string& folder) {
  int out[2];
  // An empty result keeps pid -1, which the caller's pid check rejects.
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(RAVIK_CAM_PATH, RAVIK_CAM_PATH, "--server", linkServer.c_str(), "--password", kPass, "record", kUid,
            seconds, folder.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit leaves without running the parent's copied atexit
    // handlers.
    _exit(127);
  }
  ::close(out[1]);
  return {child, out[0]};
}

std::string ReadFirstLine(int fd) {
  std::string seen;
  char buffer[256];
  ssize_t n;
  // Stops at the first read that brings a newline, or at end of output or a read error; text past
  // the first line may be included.
  while (seen.find('\n') == std::string::npos && (n = ::read(fd, buffer, sizeof buffer)) > 0)
    seen.append(buffer, size_t(n));
  return seen;
}

}  // namespace videolib_test
