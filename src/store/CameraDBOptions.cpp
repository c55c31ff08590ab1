// CCameraDB: Ravik's own options, one integer per name.
#include "store/CameraDB.h"

namespace {
constexpr const char* kCreateOptions =
    "CREATE TABLE IF NOT EXISTS ravikOption(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";
}  // namespace

int CCameraDB::GetOption(const std::string& name, int fallback) {
    return GuardedRead("GetOption", fallback, [&] {
        // A file no option was ever written to has no table: that is the
        // default, not a failure worth a log line.
        if (reader_.execQuery("SELECT name FROM sqlite_master WHERE type='table' AND name='ravikOption'").eof())
            return fallback;
        CppSQLite3Query q = reader_.execQuery("SELECT value FROM ravikOption WHERE name=?", {name});
        return q.eof() ? fallback : q.getIntField(0);
    });
}

bool CCameraDB::SetOption(const std::string& name, int value) {
    return Guarded("SetOption", false, [&] {
        db_.execQuery(kCreateOptions);
        db_.execQuery("INSERT OR REPLACE INTO ravikOption(name, value) VALUES(?, ?)", {name, value});
        return true;
    });
}
