#pragma once
// The one error type of the SQLite layer.  Every failure of CppSQLite3DB and
// CppSQLite3Query is raised as this; nothing in the layer returns error codes.
// The message reads "<code name>[<code>]: <text>", e.g.
// "CPPSQLITE_ERROR[1000]: Database not open".

// Code of the errors the layer finds itself (closed connection, bad column).
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
public:
    // deleteMessage is accepted for the customary signature and ignored: the
    // given message is copied into the formatted text and never released here.
    CppSQLite3Exception(int errorCode, const char* errorMessage, bool deleteMessage = false);
    CppSQLite3Exception(const CppSQLite3Exception& other);
    CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
    virtual ~CppSQLite3Exception();

    int errorCode() const { return errorCode_; }
    // Never null; owned by the exception.
    const char* errorMessage() const { return errorMessage_ ? errorMessage_ : ""; }

    // "SQLITE_BUSY" for 5, "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" for a
    // code the layer has no name for.
    static const char* errorCodeAsString(int errorCode);

private:
    int errorCode_;
    char* errorMessage_;  // from sqlite3_mprintf, released with sqlite3_free
};
