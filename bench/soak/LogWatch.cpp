/*
 * A background thread walks the folder every second for files created since, and every 20 ms reads
 * what each known file has gained past its stored offset. It splits that text into newline-ended
 * lines stamped with the poll time, and Take hands them over under linesLock_.
 */
#include "LogWatch.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {
// Short beside the seconds being measured, long enough to cost nothing.
constexpr auto kPoll = std::chrono::milliseconds(20);
// Between walks, each poll reads only files already known, so a new file's first lines can be
// stamped up to a second late.
constexpr auto kRescan = std::chrono::seconds(1);
// A runaway writer must not fill the harness's memory.
constexpr size_t kMaxPending = 100000;
}  // namespace

// The thread starts in the initializer list; thread_ is declared last, so every member Run touches
// is already built.
LogWatch::LogWatch(std::string folder) : folder_(std::move(folder)), thread_([this] { Run(); }) {}

LogWatch::~LogWatch() {
  stop_ = true;
  thread_.join();
}

std::vector<LogWatch::Line> LogWatch::Take() {
  std::lock_guard<std::mutex> guard(linesLock_);
  std::vector<Line> taken;
  taken.swap(lines_);
  return taken;
}

void LogWatch::Run() {
  // The zero time point makes the first pass walk the folder at once.
  Clock::time_point lastScan{};
  while (!stop_) {
    const Clock::time_point now = Clock::now();
    if (now - lastScan >= kRescan) {
      lastScan = now;
      std::error_code ec;
      // emplace leaves a known file's offset alone, so a rescan never rereads a file; an error
      // just ends this walk.
      for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) offsets_.emplace(it->path().string(), 0);
    }
    for (const auto& [path, offset] : offsets_) ReadNew(path, now);
    std::this_thread::sleep_for(kPoll);
  }
}

void LogWatch::ReadNew(const std::string& path, Clock::time_point now) {
  struct stat st {};
  long long& offset = offsets_[path];
  // A file that has not grown, or has shrunk, is skipped; its offset is never lowered.
  if (::stat(path.c_str(), &st) != 0 || st.st_size <= offset) return;
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string text(size_t(st.st_size - offset), '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // gcount trims to the bytes actually read, so the offset advances only by those.
  text.resize(size_t(in.gcount()));
  offset += (long long)text.size();
  // Text after the last newline waits here for a later poll, so a line written in two pieces comes
  // out whole, stamped when its newline was seen.
  std::string& line = partial_[path];
  std::lock_guard<std::mutex> guard(linesLock_);
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    // Past the cap a line is dropped but still cleared.
    if (lines_.size() < kMaxPending) lines_.push_back({now, line});
    line.clear();
  }
}
