#pragma once
// A result cursor over one compiled statement.  It is positioned on the
// first row when it is handed out; a statement without result rows (INSERT,
// UPDATE, DELETE) starts at the end of rows.  Move-only: exactly one query
// finalizes the statement it owns.
//
// Not thread-safe on its own: the caller keeps the whole life of a query
// (creation, reading, destruction) inside one locked unit of work.
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3Query {
public:
    CppSQLite3Query();
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStmt = true);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other);
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool eof() const { return eof_; }
    int numFields() const { return cols_; }

    // Index of the first column whose name equals `name` byte for byte.
    int fieldIndex(const char* name) const;
    // SQLite's column type (SQLITE_INTEGER, SQLITE_TEXT, SQLITE_NULL, ...) on the current row.
    int fieldDataType(int index) const;

    // The column's integer value, nullValue for a NULL column.
    int getIntField(int index, int nullValue = 0) const;
    int getIntField(const char* name, int nullValue = 0) const;
    int64_t getInt64Field(int index, int64_t nullValue = 0) const;
    int64_t getInt64Field(const char* name, int64_t nullValue = 0) const;

    // The column's text (UTF-8), or nullptr for a NULL column.  Valid until
    // the next nextRow() or finalize().
    const char* fieldValue(int index) const;
    const char* fieldValue(const char* name) const;

    // Steps to the next row or to the end of rows; any other result
    // finalizes the statement and raises.
    void nextRow();
    // Releases the statement; a failed finalization raises with its code.
    void finalize();

private:
    void checkStmt() const;
    void checkIndex(int index) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool eof_ = true;
    int cols_ = 0;
    bool ownStmt_ = false;
};
