#pragma once
// One simulator for the whole test program, with a small world, and the
// cloud settings pointed at it.  Each test starts from a clean fault table.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "cloud/CloudSettings.h"
#include "support/RavikSimProcess.h"
#include "support/SimCloudSettings.h"

extern const char kEmailUser[];
extern const char kEmailPassword[];
extern const char kPhoneUser[];
extern const char kPhonePassword[];

// The running simulator (started by the environment before any test).
SimProcess& Sim();

// Cloud settings for a simulator (the shared one unless given): CA trusted,
// short stall limit so a stalled reply ends the request in seconds.
CloudSettings SimSettings();
CloudSettings SimSettings(const SimProcess& sim);

// Waits until the simulator's cloud and download servers have received
// `count` requests since the last clear (each test starts with none).
bool WaitForCloudRequests(unsigned count);

class CloudSimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Collects one asynchronous callback result; Wait polls with a generous limit.
template <typename T>
class Outcome {
 public:
  void Set(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = std::move(value);
    done_ = true;
    cv_.notify_all();
  }
  bool Wait(int seconds = 120) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return done_; });
  }
  T Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  T value_{};
};
