#pragma once
// Another program holding Camera.db's write lock, as a backup tool or the
// sqlite3 shell might: a second connection in an open BEGIN IMMEDIATE
// transaction.  Readers still read; every write of the
// application waits (up to its busy time-out) until Release.  Count looks
// through this connection, so a test never queues behind the application's
// own connection while that one waits for the lock.  While it exists it also
// counts the application's store operations that gave up (their log line):
// a write made to wait where it must not shows up there even when a later
// one succeeds.
//
// Threads: the creating thread; the log sink counts from any thread.
#include <atomic>
#include <string>

#include "store/CppSQLite3DB.h"
#include "util/Log.h"

class DatabaseWriteLock {
 public:
  explicit DatabaseWriteLock(const std::string& path) {
    db_.open(path.c_str());
    db_.setBusyTimeout(5000);
    db_.execQuery("BEGIN IMMEDIATE");
    held_ = true;
    SetLogSink([this](const std::string& line) {
      if (line.find("Camera.db ") != std::string::npos && line.find(" failed") != std::string::npos)
        ++failedOperations_;
    });
  }
  ~DatabaseWriteLock() {
    SetLogSink(nullptr);
    Release();
  }
  DatabaseWriteLock(const DatabaseWriteLock&) = delete;
  DatabaseWriteLock& operator=(const DatabaseWriteLock&) = delete;

  void Release() {
    if (held_) db_.execQuery("ROLLBACK");
    held_ = false;
  }
  // Rows of `table` where `column` equals value, as committed by others.
  int Count(const std::string& table, const std::string& column, const std::string& value) {
    const std::string sql = "SELECT count(*) FROM " + table + " WHERE " + column + " = ?";
    return db_.execQuery(sql.c_str(), {value}).getIntField(0);
  }
  int FailedOperations() const { return failedOperations_; }

 private:
  CppSQLite3DB db_;
  bool held_ = false;
  std::atomic<int> failedOperations_{0};
};
