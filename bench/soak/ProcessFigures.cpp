#include "ProcessFigures.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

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
}  // namespace

ProcessFigures SampleProcess(pid_t pid) {
  ProcessFigures f;
  const std::string folder = ProcFolder(pid);
  std::ifstream status(folder + "/status");
  std::string line;
  bool rss = false, threads = false;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) f.rssKb = std::atol(line.c_str() + 6), rss = true;
    if (line.rfind("Threads:", 0) == 0) f.threads = std::atoi(line.c_str() + 8), threads = true;
  }
  f.fds = CountEntries(folder + "/fd");
  f.ok = rss && threads && f.fds >= 0;
  return f;
}
