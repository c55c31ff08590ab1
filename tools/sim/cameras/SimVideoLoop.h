#pragma once
// Pre-encoded H.264 loops the simulated cameras stream.  Each distinct
// (size, rate, bit rate) is encoded once with libx264 at start-up and shared
// read-only by every camera that uses it, so a camera costs no encoding at
// all while streaming.  Every loop starts with an IDR frame carrying its
// parameter sets and has a whole number of key-frame intervals, so playing
// it over and over decodes without a seam.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

struct SimVideoFrame {
  std::vector<uint8_t> data;  // Annex-B access unit
  bool keyFrame = false;
};

struct SimVideoLoop {
  int width = 0;
  int height = 0;
  int fps = 0;
  std::vector<SimVideoFrame> frames;
};

struct SimLoopSettings {
  int width = 1280;
  int height = 720;
  int fps = 25;
  int kbps = 1500;
  int seconds = 2;
  auto Key() const { return std::tie(width, height, fps, kbps, seconds); }
  bool operator<(const SimLoopSettings& o) const { return Key() < o.Key(); }
};

// Encodes a moving test pattern with a large frame counter; null with *why on failure.
std::shared_ptr<const SimVideoLoop> EncodeSimVideoLoop(const SimLoopSettings& settings,
                                                       std::string* why);

// Hands out one shared loop per distinct settings.  Thread-safe.
class SimVideoLoopCache {
 public:
  // Encodes every loop not yet cached, spread over the machine's cores (start-up
  // time grows with the number of distinct settings, not of cameras).
  bool Prepare(const std::vector<SimLoopSettings>& wanted, std::string* why);
  std::shared_ptr<const SimVideoLoop> Get(const SimLoopSettings& settings, std::string* why);

 private:
  std::mutex lock_;  // guards loops_
  std::map<SimLoopSettings, std::shared_ptr<const SimVideoLoop>> loops_;
};
