/*
 * Wraps one SQLite connection. open creates or opens the file in serialized mode and applies the
 * remembered busy timeout, and close releases the handle. execQuery compiles a statement, binds
 * its parameters in order and steps it once, then hands it to a CppSQLite3Query that finalizes it
 * from then on. Every failure is raised as CppSQLite3Exception with SQLite's code and message.
 */
#include "store/CppSQLite3DB.h"

#include <sqlite3.h>

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() {
    try {
        close();
    } catch (const CppSQLite3Exception&) {
        // Nothing left to report to; SQLite frees what it can at process end.
    }
}

void CppSQLite3DB::open(const char* fileName) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(fileName, &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails. Its message is read before
        // sqlite3_close frees it; without a handle, the generic text for the code is used.
        const CppSQLite3Exception error(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw error;
    }
    db_ = db;
    // A timeout set before open (default 60000 ms) only takes effect here, once a handle exists.
    setBusyTimeout(busyTimeoutMs_);
}

void CppSQLite3DB::close() {
    if (!db_) return;
    if (sqlite3_close(db_) != SQLITE_OK)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Unable to close database");
    // The handle is cleared only after SQLite accepts the close, so a refused close leaves the
    // connection usable.
    db_ = nullptr;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

namespace {

// Positions are 1-based, so params[0] binds the first "?". SQLITE_TRANSIENT makes SQLite copy the
// text, so the vector may go away before the statement runs. On failure the statement is finalized
// here, because no query owns it yet.
void bindParams(sqlite3* db, sqlite3_stmt* stmt, const std::vector<CppSQLite3Param>& params) {
    int position = 1;
    for (const CppSQLite3Param& param : params) {
        int rc;
        if (const int64_t* number = std::get_if<int64_t>(&param)) {
            rc = sqlite3_bind_int64(stmt, position, *number);
        } else {
            const std::string& text = std::get<std::string>(param);
            rc = sqlite3_bind_text(stmt, position, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            const CppSQLite3Exception error(rc, sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            throw error;
        }
        ++position;
    }
}

}  // namespace

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql, const std::vector<CppSQLite3Param>& params) {
    if (!db_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");

    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    // A text of only blanks or comments compiles to no statement at all.
    if (!stmt) return CppSQLite3Query(db_, nullptr, true);

    bindParams(db_, stmt, params);

    rc = sqlite3_step(stmt);
    // SQLITE_DONE means there are no rows (INSERT, UPDATE); SQLITE_ROW leaves the cursor on the
    // first row.
    if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, true);
    if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, false);

    // Finalizing after a failed step returns that step's error code, and that code is the one
    // raised.
    rc = sqlite3_finalize(stmt);
    throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}
