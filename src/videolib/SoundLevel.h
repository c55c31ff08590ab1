#pragma once
// The level a pane's meter shows: the loudest sample of a block on a
// logarithmic scale, -60 dBFS and below as 0, full scale as 100, so that
// speech fills the meter's middle instead of its first few pixels.  And the
// last level of one direction of a camera's sound, which reads 0 once it
// is older than kLevelStaleMs (the sound stopped, or was muted).
//
// Threads: SoundLevel is a pure function.  LevelHolder: one writer (the
// connection thread, or the microphone's thread), any readers.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace videolib {

int SoundLevel(const int16_t* samples, size_t count);

class LevelHolder {
 public:
  static constexpr int64_t kLevelStaleMs = 300;
  void Set(int level, int64_t nowMs) {
    level_ = level;
    atMs_ = nowMs;
  }
  int Get(int64_t nowMs) const { return nowMs - atMs_.load() > kLevelStaleMs ? 0 : level_.load(); }

 private:
  std::atomic<int> level_{0};
  std::atomic<int64_t> atMs_{INT64_MIN / 2};
};

}  // namespace videolib
