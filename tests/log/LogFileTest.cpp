/*
 * Tests CLogFile against a per-test folder under HOME, with a clock the test controls. Each test
 * builds a log through MakeLog, writes through WriteLine or the installed WriteLog sink, then
 * reads back Log/YYYYMMDD/<name>.<ext> and compares the exact text. The clock lambda reads the
 * fixture's now_ on every call, so assigning now_ between writes moves the log's time. The tests
 * cover the day folder rollover, line endings, level filtering, folder naming, silent failure,
 * pruning of old day folders, the sink's lifetime and concurrent writers.
 */
#include "app/LogFile.h"
#include "platform/Folders.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

namespace {

TimePoint LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide daylight saving, so the wall-clock fields come back unchanged in the
  // stamps the log prints.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

std::string ReadFile(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// A log under a fresh parent folder with a clock the test sets.
class LogFileTest : public ::testing::Test {
 protected:
  // Each test's folder is named after the test and emptied first, so files from an earlier run
  // cannot leak into the expected contents.
  void SetUp() override {
    parent_ = std::string(std::getenv("HOME")) + "/logtest-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(parent_);
    fs::create_directories(parent_);
  }
  CLogFile MakeLog() {
    // The clock captures this and returns now_ at each call, so the log must not outlive the
    // fixture.
    return CLogFile("Ravik", "log", parent_, [this] { return now_; });
  }
  std::string parent_;
  // This gives folder 20260314 and stamp [2026-03-14 09:26:53], which most expectations below
  // spell out.
  TimePoint now_ = LocalTime(2026, 3, 14, 9, 26, 53);
};

TEST_F(LogFileTest, LinesASecondApartShareTheDayFileWithTheirOwnStamps) {
  CLogFile log = MakeLog();
  EXPECT_TRUE(log.WriteLine("first"));
  now_ += std::chrono::seconds(1);
  EXPECT_TRUE(log.WriteLine("User:ann StateCode:0"));
  EXPECT_EQ(ReadFile(parent_ + "Log/20260314/Ravik.log"),
            "[2026-03-14 09:26:53]: first\n"
            "[2026-03-14 09:26:54]: User:ann StateCode:0\n");
}

TEST_F(LogFileTest, WriteJustAfterMidnightStartsTheNextDayFolder) {
  now_ = LocalTime(2026, 12, 31, 23, 59, 59);
  CLogFile log = MakeLog();
  log.WriteLine("old year");
  now_ = LocalTime(2027, 1, 1, 0, 0, 1);
  // This shows the new day's folder is made by the write itself, not ahead of it.
  ASSERT_FALSE(fs::exists(parent_ + "Log/20270101"));
  log.WriteLine("new year");
  EXPECT_EQ(ReadFile(parent_ + "Log/20261231/Ravik.log"), "[2026-12-31 23:59:59]: old year\n");
  EXPECT_EQ(ReadFile(parent_ + "Log/20270101/Ravik.log"), "[2027-01-01 00:00:01]: new year\n");
}

TEST_F(LogFileTest, TextIsStoredAsUtf8AndEveryLineEndsOnce) {
  CLogFile log = MakeLog();
  // The second line already ends in a newline, and one more ends in \r\n\n; each must come out
  // with exactly one terminator. An empty text still yields a stamped empty line.
  log.WriteLine("Switch account：客厅 מצלמה łąka");
  log.WriteLine("RealStr:<redacted> DecStr:\n");
  log.InstallAsLogSink();
  WriteLog("HttpClient->Request(), dwError = %d\n", 60);
  WriteLog("ended twice\r\n\n");
  WriteLog("%s", "");
  EXPECT_EQ(ReadFile(parent_ + "Log/20260314/Ravik.log"),
            "[2026-03-14 09:26:53]: Switch account：客厅 מצלמה łąka\n"
            "[2026-03-14 09:26:53]: RealStr:<redacted> DecStr:\n"
            "[2026-03-14 09:26:53]: HttpClient->Request(), dwError = 60\n"
            "[2026-03-14 09:26:53]: ended twice\n"
            "[2026-03-14 09:26:53]: \n");
}

TEST_F(LogFileTest, LevelsAboveThreeAreNotWritten) {
  CLogFile log = MakeLog();
  // Level 4 returns false and writes nothing, while level 3 is accepted.
  EXPECT_FALSE(log.WriteLine("verbose", 4));
  EXPECT_TRUE(log.WriteLine("normal", 3));
  EXPECT_EQ(ReadFile(parent_ + "Log/20260314/Ravik.log"), "[2026-03-14 09:26:53]: normal\n");
}

TEST_F(LogFileTest, RootFolderAndFileNameFollowTheGivenParts) {
  const struct {
    std::string parent;
    std::string extension;
    std::string root;
    std::string file;
  } cases[] = {
      {parent_, "log", parent_ + "Log/", "Ravik.log"},
      {parent_.substr(0, parent_.size() - 1), ".log", parent_ + "Log/", "Ravik.log"},
      {"", "txt", GetProgramFolder() + "Log/", "Ravik.txt"},
  };
  for (const auto& c : cases) {
    CLogFile log("Ravik", c.extension, c.parent);
    EXPECT_EQ(log.RootFolder(), c.root) << c.parent;
    EXPECT_EQ(log.FileName(), c.file);
    EXPECT_TRUE(fs::is_directory(c.root));
  }
  // That folder lies outside parent_, so SetUp never clears it.
  fs::remove_all(GetProgramFolder() + "Log");
}

TEST_F(LogFileTest, UnwritableFolderDropsTheLineSilently) {
  std::ofstream(parent_ + "Log-blocker") << "x";
  // The root would be Log-blocker/Log/ under a regular file, so it cannot be made. WriteLine still
  // reports true.
  CLogFile log("Ravik", "log", parent_ + "Log-blocker");  // root below a file: never created
  EXPECT_TRUE(log.WriteLine("lost"));
}

TEST_F(LogFileTest, OldDayFoldersGoByLastAccessAndRootFilesStay) {
  // The real clock is used so the injected time and the file times set below share one base.
  now_ = std::chrono::system_clock::now();
  CLogFile log = MakeLog();
  const auto daysAgo = [&](const std::string& name, int days, bool folder) {
    const std::string path = log.RootFolder() + name;
    if (folder) {
      fs::create_directories(path + "/nested");
      std::ofstream(path + "/Ravik.log") << "line\n";
    } else {
      std::ofstream(path) << "x";
    }
    const std::time_t when = std::chrono::system_clock::to_time_t(now_) - days * 86400;
    const timespec times[2] = {{when, 0}, {when, 0}};
    // This is set last, because creating the nested folder and file updates the folder's times.
    // With days = 8, when is now minus 691200 s. The 8-day folder goes, the 6-day one stays, and a
    // 30-day-old plain file in the root is kept.
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
  };
  const std::string eightDays = daysAgo("20260301", 8, true);
  const std::string sixDays = daysAgo("20260303", 6, true);
  const std::string oldFile = daysAgo("notes.txt", 30, false);

  log.RemoveOldDayFolders();
  EXPECT_FALSE(fs::exists(eightDays));
  EXPECT_TRUE(fs::exists(sixDays));
  EXPECT_TRUE(fs::exists(oldFile));
}

TEST_F(LogFileTest, InstalledWriterReceivesWriteLogUntilDestroyed) {
  {
    CLogFile log = MakeLog();
    log.InstallAsLogSink();
    // Once the block ends, the log's destruction uninstalls it, so the later WriteLog reaches no
    // file.
    WriteLog("Quit app for %s", "test");
  }
  WriteLog("after the writer is gone");
  EXPECT_EQ(ReadFile(parent_ + "Log/20260314/Ravik.log"), "[2026-03-14 09:26:53]: Quit app for test\n");
}

TEST_F(LogFileTest, ConcurrentWritersNeverInterleaveLines) {
  CLogFile log = MakeLog();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&log, t] {
      // 4 writers × 200 lines = 800 lines. The 100-character padding makes each write long enough
      // that unserialized writes would split lines.
      for (int i = 0; i < 200; ++i) log.WriteLine("writer " + std::to_string(t) + " line " + std::to_string(i) +
                                                  std::string(100, 'x'));
    });
  for (auto& writer : writers) writer.join();

  std::istringstream lines(ReadFile(parent_ + "Log/20260314/Ravik.log"));
  const std::regex shape(R"(\[2026-03-14 09:26:53\]: writer [0-3] line \d+x{100})");
  int count = 0;
  // Every line must match the whole pattern; a torn or merged line fails it or changes the count.
  for (std::string line; std::getline(lines, line); ++count) ASSERT_TRUE(std::regex_match(line, shape)) << line;
  EXPECT_EQ(count, 800);
}

}  // namespace
