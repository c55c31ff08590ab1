/*
 * Each WriteLine call appends one stamped line to the current day's file under rootFolder_. It
 * reads the injected clock once per line, makes the day folder if it is missing, and holds
 * writerLock_ and an flock on the file while writing. RemoveOldDayFolders uses the same clock to
 * prune day folders. InstallAsLogSink routes the global log to this object until the destructor
 * removes it again.
 */
#include "app/LogFile.h"

#include "platform/Folders.h"
#include "util/FileSystem.h"
#include "util/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace {

// strftime returns 0 when the text does not fit in the 64-byte buffer, so a format that is too
// long gives an empty string.
std::string FormatLocal(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

void WriteAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    // A write interrupted by a signal is retried. Any other error, or a write of zero bytes, drops
    // the rest of the text.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<size_t>(written);
  }
}

// Callers may end their text with a line end of their own; the line gets one.
std::string WithoutLineEnd(const std::string& message) {
  // Strips every trailing '\n' and '\r', not just one: "done\r\n" becomes "done", and "\n\n"
  // becomes "".
  size_t end = message.size();
  while (end > 0 && (message[end - 1] == '\n' || message[end - 1] == '\r')) --end;
  return message.substr(0, end);
}

}  // namespace

CLogFile::CLogFile(const std::string& baseName, const std::string& extension, const std::string& parentFolder,
                   Clock clock)
    : baseName_(baseName), clock_(clock ? std::move(clock) : Clock(std::chrono::system_clock::now)) {
  // Every dot is removed, not only a leading one: ".log" gives "log".
  for (char c : extension)
    if (c != '.') extension_ += c;
  if (parentFolder.empty())
    rootFolder_ = GetProgramFolder() + "Log/";
  else if (parentFolder.back() == '/' || parentFolder.size() == 1)
    rootFolder_ = parentFolder + "Log/";
  else
    rootFolder_ = parentFolder + "/Log/";
  // An existing folder or a failed mkdir is ignored. Only the last level is created, so the parent
  // must already exist.
  mkdir(rootFolder_.c_str(), 0755);
}

CLogFile::~CLogFile() {
  if (installedAsSink_) SetLogSink({});
}

bool CLogFile::WriteLine(const std::string& message, int level) {
  // Levels above kMaximumLevel are rejected before the lock is taken, so they never wait on other
  // writers.
  if (level > kMaximumLevel) return false;
  std::lock_guard<std::mutex> guard(writerLock_);
  // The clock is read once, so the day folder and the time stamp come from the same instant. A
  // line written just before midnight cannot land in the next day's folder with the previous day's
  // time.
  const auto now = clock_();
  const std::string dayFolder = rootFolder_ + FormatLocal(now, "%Y%m%d") + "/";
  mkdir(dayFolder.c_str(), 0755);
  const std::string path = dayFolder + FileName();

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  // The lock is held from before the first write until after the last, so a line split over
  // several write calls stays in one piece.
  flock(fd, LOCK_EX);
  WriteAll(fd, "[" + FormatLocal(now, "%Y-%m-%d %H:%M:%S") + "]: " + WithoutLineEnd(message) + "\n");
  flock(fd, LOCK_UN);
  close(fd);
  return true;
}

void CLogFile::RemoveOldDayFolders() {
  // The injected clock is compared with each folder's access time, not its modification time.
  const std::time_t now = std::chrono::system_clock::to_time_t(clock_());
  DIR* folder = opendir(rootFolder_.c_str());
  if (!folder) return;
  std::vector<std::string> expired;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    const std::string path = rootFolder_ + name;
    // lstat does not follow links, so a link to a folder is skipped and never deleted through.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    if (now - info.st_atime > kRetentionSeconds) expired.push_back(path);
  }
  closedir(folder);
  // Deletion waits until the directory stream is closed, so the listing is not changed while it is
  // being read.
  for (const std::string& path : expired) DeleteFolderTree(path);
}

void CLogFile::InstallAsLogSink() {
  // The sink captures this, which is why the destructor clears it when installedAsSink_ is set.
  SetLogSink([this](const std::string& line) { WriteLine(line); });
  installedAsSink_ = true;
}
