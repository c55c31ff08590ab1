/*
 * A move-only cursor over one prepared statement that execQuery has already stepped once. Every
 * reader checks the index against the column count taken at construction. Name lookups resolve to
 * an index and then reuse the index readers. nextRow steps further and sets eof_. finalize
 * releases the statement only when this query owns it.
 */
#include "store/CppSQLite3Query.h"

#include <cstring>
#include <utility>

#include <sqlite3.h>

#include "store/CppSQLite3Exception.h"

CppSQLite3Query::CppSQLite3Query() = default;

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStmt)
    : db_(db), stmt_(stmt), eof_(eof), cols_(stmt ? sqlite3_column_count(stmt) : 0), ownStmt_(ownStmt) {}

// The moved-from query is left empty, at end of rows and not owning anything, so its destructor
// finalizes nothing.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      eof_(std::exchange(other.eof_, true)),
      cols_(std::exchange(other.cols_, 0)),
      ownStmt_(std::exchange(other.ownStmt_, false)) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) {
    if (this != &other) {
        // The statement this query held is finalized before the other's is taken over.
        finalize();
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        eof_ = std::exchange(other.eof_, true);
        cols_ = std::exchange(other.cols_, 0);
        ownStmt_ = std::exchange(other.ownStmt_, false);
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    try {
        finalize();
    } catch (const CppSQLite3Exception&) {
        // A destructor cannot report; the statement is released either way.
    }
}

void CppSQLite3Query::checkStmt() const {
    if (!stmt_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkIndex(int index) const {
    checkStmt();
    // With 3 columns, only indexes 0, 1 and 2 pass.
    if (index < 0 || index > cols_ - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3Query::fieldIndex(const char* name) const {
    checkStmt();
    // A null or empty name skips the search and raises like an unknown name.
    if (name && *name) {
        for (int i = 0; i < cols_; ++i) {
            const char* column = sqlite3_column_name(stmt_, i);
            if (column && std::strcmp(column, name) == 0) return i;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

int CppSQLite3Query::fieldDataType(int index) const {
    checkIndex(index);
    return sqlite3_column_type(stmt_, index);
}

int CppSQLite3Query::getIntField(int index, int nullValue) const {
    // A NULL is checked first because sqlite3_column_int reads it as 0, which could not be told
    // from a stored 0. Callers can pass, for example, -1 instead.
    if (fieldDataType(index) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int(stmt_, index);
}

int CppSQLite3Query::getIntField(const char* name, int nullValue) const {
    return getIntField(fieldIndex(name), nullValue);
}

int64_t CppSQLite3Query::getInt64Field(int index, int64_t nullValue) const {
    if (fieldDataType(index) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int64(stmt_, index);
}

int64_t CppSQLite3Query::getInt64Field(const char* name, int64_t nullValue) const {
    return getInt64Field(fieldIndex(name), nullValue);
}

const char* CppSQLite3Query::fieldValue(int index) const {
    checkIndex(index);
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
}

const char* CppSQLite3Query::fieldValue(const char* name) const {
    return fieldValue(fieldIndex(name));
}

void CppSQLite3Query::nextRow() {
    checkStmt();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        eof_ = true;
    } else if (rc == SQLITE_ROW) {
        eof_ = false;
    } else {
        // stmt_ is cleared so a later finalize or the destructor does not finalize the statement
        // twice.
        const int finalizeRc = sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        eof_ = true;
        throw CppSQLite3Exception(finalizeRc, sqlite3_errmsg(db_));
    }
}

void CppSQLite3Query::finalize() {
    // A statement that is not owned is only forgotten, never finalized.
    if (stmt_ && ownStmt_) {
        const int rc = sqlite3_finalize(stmt_);
        // The pointer is cleared before raising, so a failed finalization is not attempted again.
        stmt_ = nullptr;
        if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    }
    stmt_ = nullptr;
}
