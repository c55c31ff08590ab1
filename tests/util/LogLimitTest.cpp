// The limiter that keeps repeated lines from a peer out of the log: a burst,
// then one line a minute carrying the count held back, per key.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "util/Log.h"
#include "util/LogLimit.h"

namespace {

using namespace std::chrono_literals;

class LogLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override { SetLogSink({}); }
  // A camera sending the same fault at 25 frames a second for `span`.
  void Flood(LogLimiter& limiter, const std::string& key, std::chrono::milliseconds span) {
    for (auto end = now + span; now < end; now += 40ms) limiter.Write(key, "bad frame from %s", key.c_str());
  }

  std::chrono::steady_clock::time_point now{};
  LogLimiter::Clock clock = [this] { return now; };
  std::vector<std::string> lines;
};

TEST_F(LogLimitTest, AFloodWritesItsBurstThenOneCountedLineAMinute) {
  LogLimiter limiter(clock);
  Flood(limiter, "cam-A", 59s);
  EXPECT_EQ(lines, std::vector<std::string>(3, "bad frame from cam-A"));
  Flood(limiter, "cam-A", 61s);  // to just before the end of the second minute
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "bad frame from cam-A [1497 more like this not logged]");
  Flood(limiter, "cam-A", 10min);
  ASSERT_EQ(lines.size(), 14u) << "one line a minute for as long as it lasts";
  EXPECT_EQ(lines[4], "bad frame from cam-A [1499 more like this not logged]");
}

TEST_F(LogLimitTest, KeysAreCountedApartAndAQuietMinuteStartsAfresh) {
  LogLimiter limiter(clock);
  for (int i = 0; i < 5; ++i) {
    limiter.Write("cam-A\nvideo", "A");
    limiter.Write("cam-B\nvideo", "B");
    limiter.Write("cam-A\naudio", "a");
  }
  EXPECT_EQ(lines.size(), 9u);
  lines.clear();
  now += 60s;  // quiet: a new burst, owing what was held back
  for (int i = 0; i < 5; ++i) limiter.Write("cam-A\nvideo", "A");
  EXPECT_EQ(lines, (std::vector<std::string>{"A [2 more like this not logged]", "A", "A"}));
}

TEST_F(LogLimitTest, KeysThePeerCanMultiplyShareOneAllowanceOnceTheTableIsFull) {
  LogLimiter limiter(clock);
  for (size_t i = 0; i < LogLimiter::kMaxKeys; ++i) limiter.Write("key " + std::to_string(i), "x");
  ASSERT_EQ(lines.size(), LogLimiter::kMaxKeys);
  lines.clear();
  for (int i = 0; i < 1000; ++i) limiter.Write("new key " + std::to_string(i), "y");
  EXPECT_EQ(lines.size(), size_t(LogLimiter::kBurst));
  lines.clear();
  now += 61s;  // the old keys are quiet now and make room
  for (int i = 0; i < 10; ++i) limiter.Write("fresh " + std::to_string(i), "z");
  EXPECT_EQ(lines.size(), 10u);
}

}  // namespace
