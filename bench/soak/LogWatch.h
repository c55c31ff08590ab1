#pragma once
// Follows the log files another process writes under a folder (Ravik's
// Log/<day>/ files, created as it goes) and stamps each new line with the
// moment it was seen, so that an event the process logs can be timed from
// outside to within the poll interval.
//
// Threads: a thread of its own polls the folder; Take may be called from any
// thread.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LogWatch {
 public:
  using Clock = std::chrono::steady_clock;
  struct Line {
    Clock::time_point seen;
    std::string text;
  };

  explicit LogWatch(std::string folder);
  ~LogWatch();
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  // The lines seen since the last call, in order.
  std::vector<Line> Take();

 private:
  void Run();
  void ReadNew(const std::string& path, Clock::time_point now);

  const std::string folder_;
  std::map<std::string, long long> offsets_;  // poll thread only
  std::map<std::string, std::string> partial_;  // an unfinished last line per file; poll thread only
  std::mutex linesLock_;  // guards lines_
  std::vector<Line> lines_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
