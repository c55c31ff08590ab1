#include "SimCameraFixture.h"

#include <unistd.h>

namespace fs = std::filesystem;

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

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

fs::path TempDir(const char* name) {
  fs::path dir = fs::temp_directory_path() /
                 (std::string("ravik-simcam-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace videolib_test
