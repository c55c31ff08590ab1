#pragma once
// The process-wide log writer: one line per call, appended to
// <root>/<YYYYMMDD>/<base>.<ext> with the local time in front and one line
// feed after (line ends the text already has are not doubled).  The file is
// opened and closed for every line, so a day change simply starts the next
// day's folder and nothing stays open when the process dies.
//
// Threads: any thread may write.  writerLock_ serialises whole writes inside
// the process; an flock on the open file keeps lines of other processes that
// share the file (tools, a crash report) from interleaving.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class CLogFile {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr int kMaximumLevel = 3;
  static constexpr int kRetentionSeconds = 7 * 24 * 3600;

  // The root folder is <parent>Log/ (or <parent>/Log/ when the parent has no
  // trailing slash, or the program folder's Log/ for an empty parent); it is
  // created here, one level only.  Any "." in the extension is dropped.
  CLogFile(const std::string& baseName, const std::string& extension, const std::string& parentFolder,
           Clock clock = {});
  ~CLogFile();
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // False (and nothing written) when level exceeds kMaximumLevel; true when the
  // line was attempted.  A file that cannot be opened drops the line silently.
  bool WriteLine(const std::string& message, int level = kMaximumLevel);

  // Removes every day folder last accessed more than seven days ago; files
  // lying directly in the root are kept whatever their age.
  void RemoveOldDayFolders();

  // Routes WriteLog of every layer here until this object is destroyed.
  void InstallAsLogSink();

  const std::string& RootFolder() const { return rootFolder_; }
  std::string FileName() const { return baseName_ + "." + extension_; }

 private:
  std::string baseName_;
  std::string extension_;
  std::string rootFolder_;
  Clock clock_;
  std::mutex writerLock_;  // held for the whole of each write
  bool installedAsSink_ = false;
};
