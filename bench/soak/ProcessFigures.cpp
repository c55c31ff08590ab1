#include "ProcessFigures.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::string ProcFolder(pid_t pid) { return pid ? "/proc/" + std::to_string(pid) : std::string("/proc/self"); }

int CountEntries(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return -1;
  int n = 0;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

bool ReadKb(const std::string& line, const char* key, long* out) {
  const size_t length = std::char_traits<char>::length(key);
  if (line.compare(0, length, key) != 0) return false;
  *out = std::atol(line.c_str() + length);
  return true;
}

// An unnamed mapping, named by where it starts and its size: the C
// library's per-thread heaps start on a 64 MB boundary, 8 MB are a thread's
// stack (its guard page apart); the rest are large blocks mapped singly.
std::string AnonymousPlace(unsigned long long start, long sizeKb) {
  if (start % (64ull << 20) == 0) return "[C library per-thread heaps]";
  if (sizeKb >= 8 * 1024 - 8 && sizeKb <= 8 * 1024 + 8) return "[thread stacks]";
  if (sizeKb < 1024) return "[anonymous, under 1 MB]";
  if (sizeKb < 16 * 1024) return "[anonymous, 1-16 MB]";
  return "[anonymous, over 16 MB]";
}
}  // namespace

ProcessFigures SampleProcess(pid_t pid) {
  ProcessFigures f;
  const std::string folder = ProcFolder(pid);
  std::ifstream status(folder + "/status");
  std::string line;
  bool rss = false, threads = false;
  while (std::getline(status, line)) {
    if (ReadKb(line, "VmRSS:", &f.rssKb)) rss = true;
    ReadKb(line, "RssAnon:", &f.rssAnonKb);
    ReadKb(line, "RssFile:", &f.rssFileKb);
    ReadKb(line, "RssShmem:", &f.rssShmemKb);
    if (line.rfind("Threads:", 0) == 0) f.threads = std::atoi(line.c_str() + 8), threads = true;
  }
  f.fds = CountEntries(folder + "/fd");
  f.ok = rss && threads && f.fds >= 0;
  return f;
}

std::map<std::string, long> ResidentByMapping(pid_t pid) {
  std::map<std::string, long> out;
  std::ifstream smaps(ProcFolder(pid) + "/smaps");
  std::string line, place;
  unsigned long long start = 0;
  long sizeKb = 0, value = 0;
  while (std::getline(smaps, line)) {
    if (ReadKb(line, "Size:", &value)) {
      sizeKb = value;
    } else if (ReadKb(line, "Rss:", &value)) {
      out[place.empty() ? AnonymousPlace(start, sizeKb) : place] += value;
    } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
               line.find('-') != std::string::npos && line.find(':') > line.find(' ')) {
      // "start-end perms offset dev inode   path": the path is the sixth field.
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode;
      fields >> range >> perms >> offset >> device >> inode;
      place.clear();  // an anonymous mapping has no path (getline then fails, leaving place as it was)
      std::getline(fields >> std::ws, place);
      start = std::strtoull(range.c_str(), nullptr, 16);
      // Shared-memory files carry a serial in their names: one place for all.
      if (place.rfind("/memfd:", 0) == 0 || place.rfind("/SYSV", 0) == 0) place = "[shared memory]";
    }
  }
  return out;
}

std::string LargestGrowth(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                          size_t count) {
  std::vector<std::pair<long, std::string>> growth;
  for (const auto& [place, kb] : after) {
    const auto was = before.find(place);
    const long delta = kb - (was == before.end() ? 0 : was->second);
    if (delta != 0) growth.emplace_back(delta, place);
  }
  for (const auto& [place, kb] : before)
    if (!after.count(place)) growth.emplace_back(-kb, place);
  std::sort(growth.begin(), growth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string text;
  for (size_t i = 0; i < growth.size() && i < count; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "  %+8ld kB  ", growth[i].first);
    text += row + growth[i].second + "\n";
  }
  return text;
}
