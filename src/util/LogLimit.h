#pragma once
// Keeps what peers send from flooding the log.  A line that can repeat at the
// peer's rate (a malformed frame, an answer nobody asked for) goes through a
// limiter under a key naming its source and reason, e.g. the camera's UID and
// the parser's reason.  The first kBurst lines of a key are written; after
// that the key writes at most one line a minute, carrying the count of the
// lines it held back.  A key quiet for a whole minute starts afresh.
//
// Threads: any thread.  One mutex guards the table; the line is formatted
// and written outside it.
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class LogLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int kBurst = 3;
  static constexpr std::chrono::seconds kWindow{60};
  // Keys are bounded: a full table first forgets quiet keys, then files new
  // ones under one shared overflow key.
  static constexpr size_t kMaxKeys = 256;

  explicit LogLimiter(Clock clock = {});

  // Writes the printf-style line through WriteLog unless the key is over its
  // allowance.  A line written after others were held back ends with
  // " [N more like this not logged]".
  void Write(const std::string& key, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // The decision alone: false to drop; true to write, with *heldBack the
  // number of lines of this key dropped since its last written one.
  bool Admit(const std::string& key, int64_t* heldBack);

 private:
  struct Entry {
    std::chrono::steady_clock::time_point windowStart, lastSeen;
    int written = 0;        // lines written in the first window
    int64_t heldBack = 0;   // lines dropped since the last written one
  };
  Entry& EntryFor(const std::string& key, std::chrono::steady_clock::time_point now, bool* fresh);

  Clock clock_;
  std::mutex lock_;  // guards entries_
  std::unordered_map<std::string, Entry> entries_;
};

// The process-wide limiter every layer shares.
void WriteLogLimited(const std::string& key, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLogLimitedV(const std::string& key, const char* format, va_list args);
