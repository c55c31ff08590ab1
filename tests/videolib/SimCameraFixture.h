#pragma once
// The shared fixture of the simulator tests: one ravik-sim for the whole
// suite with two cameras, the library pointed at its link server.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "CamSession.h"
#include "Mp4Probe.h"
#include "SimProcess.h"
#include "TempDir.h"
#include "support/WaitUntil.h"
#include "videolib/VelmorVideoSDK.h"

namespace videolib_test {

inline const char* kUid = "RVKT-000001-AAA";
inline const char* kPass = "pass-one";
inline const char* kUid2 = "RVKT-000002-BBB";
inline const char* kPass2 = "pass-two";
inline constexpr int kConnectMs = 60000;  // generous: a loaded 2-core machine

inline bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  return WaitUntil(done, std::chrono::milliseconds(timeoutMs), 50ms);
}

// `ravik-cam record <uid> <seconds> <folder>` against the suite's simulator,
// its standard output on `output`.
struct RavikCamRecording {
  pid_t pid = -1;
  int output = -1;
};
RavikCamRecording StartRavikCamRecording(const std::string& linkServer, const char* seconds,
                                         const std::string& folder);
// Reads until the first line has arrived (or the output ends); returns all read.
std::string ReadFirstLine(int fd);

class SimCamera : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override { ASSERT_TRUE(startError_.empty()) << startError_; }

  static SimProcess* sim_;
  static std::string startError_;
};

}  // namespace videolib_test
