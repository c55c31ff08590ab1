#pragma once
// One SQLite connection.  Every statement, with or without result rows, runs
// through execQuery; values travel as bound parameters, never inside the
// SQL text.
//
// The connection is opened in SQLite's serialized mode, but a query and the
// reading of its rows are only consistent when the caller keeps them in one
// locked unit (CCameraDB does).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "store/CppSQLite3Exception.h"
#include "store/CppSQLite3Query.h"

struct sqlite3;

// A value bound to one "?" of a statement, in order: an integer (stored as
// SQLite's 64-bit integer) or a UTF-8 text.
using CppSQLite3Param = std::variant<int64_t, std::string>;

class CppSQLite3DB {
public:
    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    // Closes; a failure to close is swallowed here (call close() to see it).
    virtual ~CppSQLite3DB();

    // Opens read-write, creating the file when missing, then sets the busy
    // timeout.  Raises SQLite's code and message on failure.
    void open(const char* fileName);
    // Raises CPPSQLITE_ERROR "Unable to close database" and keeps the handle
    // when SQLite refuses (statements still alive).
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Milliseconds SQLite waits for a lock held by another connection.
    void setBusyTimeout(int milliseconds);

    // Compiles the whole text, binds `params` to its "?" in order and steps
    // once.  Raises "Database not open" on a closed connection.
    CppSQLite3Query execQuery(const char* sql, const std::vector<CppSQLite3Param>& params = {});

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 60000;
};
