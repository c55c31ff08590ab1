/*
 * Rate-limits log lines per key. Write and WriteLogLimited ask Admit, which finds or creates the
 * key's entry through EntryFor under the mutex. WriteAdmitted then formats and writes outside that
 * mutex and appends the held-back count when it is not zero. WriteLogLimited shares one static
 * limiter across the process.
 */
#include "util/LogLimit.h"

#include <cinttypes>
#include <cstdio>

#include "util/Log.h"

namespace {
const std::string kOverflowKey = "\x01overflow";

void WriteAdmitted(int64_t heldBack, const char* format, va_list args) {
  if (heldBack == 0) {
    WriteLogV(format, args);
    return;
  }
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) return;
  std::string line(static_cast<size_t>(needed), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, args);
  WriteLog("%s [%" PRId64 " more like this not logged]", line.c_str(), heldBack);
}
}  // namespace

LogLimiter::LogLimiter(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(std::chrono::steady_clock::now)) {}

LogLimiter::Entry& LogLimiter::EntryFor(const std::string& key,
                                        std::chrono::steady_clock::time_point now, bool* fresh) {
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    *fresh = false;
    return found->second;
  }
  // Pruning runs only on a full table and drops only keys that have been quiet for a window and
  // owe no count, so a pending count is not lost.
  if (entries_.size() >= kMaxKeys) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (now - it->second.lastSeen >= kWindow && it->second.heldBack == 0)
        it = entries_.erase(it);
      else
        ++it;
    }
  }
  // Still full after pruning: the key uses the overflow entry, so its lines are counted together
  // with those of the other keys that overflow.
  const std::string& use = entries_.size() >= kMaxKeys ? kOverflowKey : key;
  auto [it, inserted] = entries_.try_emplace(use);
  *fresh = inserted;
  return it->second;
}

bool LogLimiter::Admit(const std::string& key, int64_t* heldBack) {
  const auto now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  bool fresh = false;
  Entry& e = EntryFor(key, now, &fresh);
  if (fresh || now - e.lastSeen >= kWindow) {
    // Quiet for a minute (or never seen): a new burst, still owing the count
    // of lines held back before the quiet spell.
    const int64_t owed = e.heldBack;
    e = Entry{now, now, 0, owed};
  }
  e.lastSeen = now;
  // With kBurst 3, lines at 0 s, 1 s and 2 s are written and one at 5 s is held back (heldBack 1).
  // One at 61 s is not fresh (it came 56 s after the last), but it is past the window: it opens a
  // new window, is written carrying 1, and sets written to kBurst, so a line at 62 s is held back.
  const bool inWindow = now - e.windowStart < kWindow;
  if (inWindow && e.written < kBurst) {
    ++e.written;
  } else if (!inWindow) {
    e.windowStart = now;
    e.written = kBurst;  // later windows get their one line only
  } else {
    ++e.heldBack;
    return false;
  }
  *heldBack = e.heldBack;
  e.heldBack = 0;
  return true;
}

void LogLimiter::Write(const std::string& key, const char* format, ...) {
  int64_t heldBack = 0;
  if (!Admit(key, &heldBack)) return;
  va_list args;
  va_start(args, format);
  WriteAdmitted(heldBack, format, args);
  va_end(args);
}

void WriteLogLimitedV(const std::string& key, const char* format, va_list args) {
  static LogLimiter limiter;
  int64_t heldBack = 0;
  if (limiter.Admit(key, &heldBack)) WriteAdmitted(heldBack, format, args);
}

void WriteLogLimited(const std::string& key, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogLimitedV(key, format, args);
  va_end(args);
}
