// CCameraDB: opening, schema, system row and application settings.
#include "store/CameraDB.h"

#include <sqlite3.h>

#include "store/CameraDBSchema.h"
#include "util/Log.h"

namespace {

// Table names cannot be bound; this quotes one as an SQL identifier.
std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

CCameraDB::CCameraDB(const std::string& filePath) : filePath_(filePath) {
    db_.open(filePath_.c_str());
    db_.setBusyTimeout(kBusyTimeoutMs);
    CheckUsable();
    CreateSchema();
    UseWriteAheadLog();
    reader_.open(filePath_.c_str());
    reader_.setBusyTimeout(kBusyTimeoutMs);
    reader_.execQuery("PRAGMA query_only=1");
}

CCameraDB::~CCameraDB() {
    try {
        Close();
    } catch (const CppSQLite3Exception&) {
        // The members close what is left; nobody is left to tell.
    }
}

void CCameraDB::Close() {
    {
        std::lock_guard<std::mutex> lock(readMutex_);
        reader_.close();
    }
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (db_.isOpen()) LeaveWriteAheadLog();
    db_.close();
}

// The log lives beside the file while Ravik runs; a file system without the
// shared memory it needs keeps the rollback journal, and reads then wait for
// a write's commit as they always did.
void CCameraDB::UseWriteAheadLog() {
    try {
        CppSQLite3Query mode = db_.execQuery("PRAGMA journal_mode=WAL");
        writeAheadLog_ = !mode.eof() && TextOrEmpty(mode.fieldValue(0)) == "wal";
        if (!writeAheadLog_)
            WriteLog("Camera.db keeps its %s journal: reads may wait for writes",
                     mode.eof() ? "rollback" : TextOrEmpty(mode.fieldValue(0)).c_str());
    } catch (const CppSQLite3Exception& error) {
        LogFailure("write-ahead log", error);
    }
}

// Earlier releases and other tools see the file as it always was.  Another
// program with the file open keeps it in the log; the next close tries again.
void CCameraDB::LeaveWriteAheadLog() noexcept {
    if (!writeAheadLog_) return;
    try {
        db_.setBusyTimeout(0);
        db_.execQuery("PRAGMA journal_mode=DELETE");
    } catch (const CppSQLite3Exception& error) {
        WriteLog("Camera.db stays in write-ahead-log mode for now: %s", error.errorMessage());
    }
}

// A file that opens may still be unusable; finding that out here lets
// start-up report it (or set the file aside) instead of every later
// operation failing in silence.
void CCameraDB::CheckUsable() {
    if (sqlite3_db_readonly(db_.handle(), "main") == 1)
        throw CppSQLite3Exception(SQLITE_READONLY, "attempt to write a readonly database");

    CppSQLite3Query check = db_.execQuery("PRAGMA quick_check");
    const std::string verdict = check.eof() ? "" : TextOrEmpty(check.fieldValue(0));
    if (verdict != "ok") {
        const std::string reason = "database disk image is malformed (" + verdict + ")";
        throw CppSQLite3Exception(SQLITE_CORRUPT, reason.c_str());
    }
}

// Creation errors escape: a store without its tables cannot keep anything.
void CCameraDB::CreateSchema() {
    for (const char* create : camera_db_schema::kCreateTables) db_.execQuery(create);

    const bool hasDefaultRow = !db_.execQuery(camera_db_schema::kSelectDefaultSysConfig).eof();
    if (!hasDefaultRow) db_.execQuery(camera_db_schema::kInsertDefaultSysConfig);
}

void CCameraDB::LogFailure(const char* operation, const CppSQLite3Exception& error) const {
    WriteLog("Camera.db %s failed: %s", operation, error.errorMessage());
}

bool CCameraDB::Execute(const char* operation, const char* sql, const std::vector<CppSQLite3Param>& params) {
    return Guarded(operation, false, [&] {
        db_.execQuery(sql, params);
        return true;
    });
}

bool CCameraDB::HasColumn(const std::string& table, const std::string& column) {
    const std::string sql = "PRAGMA table_info(" + QuoteIdentifier(table) + ")";
    return GuardedRead("HasColumn", false, [&] {
        // Row layout: cid, name, type, notnull, dflt_value, pk.
        for (CppSQLite3Query q = reader_.execQuery(sql.c_str()); !q.eof(); q.nextRow()) {
            if (TextOrEmpty(q.fieldValue(1)) == column) return true;
        }
        return false;
    });
}

void CCameraDB::ReadSysConfig(SysConfigInfo& info) {
    GuardedRead("ReadSysConfig", 0, [&] {
        CppSQLite3Query q = reader_.execQuery("SELECT * FROM sysConfigInfo");
        if (q.eof()) return 0;
        // Read everything before assigning so a failure leaves info whole.
        SysConfigInfo read;
        read.name = TextOrEmpty(q.fieldValue("name"));
        read.albumName = TextOrEmpty(q.fieldValue("albumName"));
        read.openSetTimeZone = q.getIntField("openSetTimeZone");
        read.serverPostType_zh = q.getIntField("serverPostType_zh");
        read.serverPostType_en = q.getIntField("serverPostType_en");
        read.skinColor = q.getIntField("skinColor");
        info = read;
        return 0;
    });
}

bool CCameraDB::ClearAppSetting() { return Execute("ClearAppSetting", "DELETE FROM appSetting"); }

int CCameraDB::ReadAppSettingInt(const char* column, int fallback) {
    return GuardedRead("appSetting read", fallback, [&] {
        CppSQLite3Query q = reader_.execQuery("SELECT * FROM appSetting");
        return q.eof() ? fallback : q.getIntField(column);
    });
}

std::string CCameraDB::ReadAppSettingText(const char* column) {
    return GuardedRead("appSetting read", std::string(), [&] {
        CppSQLite3Query q = reader_.execQuery("SELECT * FROM appSetting");
        return q.eof() ? std::string() : TextOrEmpty(q.fieldValue(column));
    });
}

int CCameraDB::GetAutoHideTool() { return ReadAppSettingInt("autoHideTool", 1); }
int CCameraDB::GetAutoHideToolTime() { return ReadAppSettingInt("autoHideToolTime", 5); }
int CCameraDB::GetAutoRecordVideo() { return ReadAppSettingInt("autoRecordVideo", 0); }
int CCameraDB::GetVideoWndMode() { return ReadAppSettingInt("videoWndMode", 4); }
std::string CCameraDB::GetSavePicPath() { return ReadAppSettingText("savePicPath"); }
std::string CCameraDB::GetSaveVideoPath() { return ReadAppSettingText("saveVideoPath"); }

bool CCameraDB::SaveAppSetting(int autoHideTool, int autoHideToolTime, int autoRecordVideo,
                               const std::string& savePicPath, const std::string& saveVideoPath) {
    return Guarded("SaveAppSetting", false, [&] {
        const bool hasRow = !db_.execQuery("SELECT * FROM appSetting").eof();
        if (!hasRow) {
            db_.execQuery("INSERT INTO appSetting(autoHideTool,autoHideToolTime,autoRecordVideo,savePicPath,"
                          "saveVideoPath)\t\t\t\t\t\t\tVALUES(?,?,?,?,?)",
                          {autoHideTool, autoHideToolTime, autoRecordVideo, savePicPath, saveVideoPath});
        } else {
            db_.execQuery("UPDATE appSetting SET autoHideTool=?,autoHideToolTime=?,autoRecordVideo=?,"
                          "savePicPath=?,saveVideoPath=?",
                          {autoHideTool, autoHideToolTime, autoRecordVideo, savePicPath, saveVideoPath});
        }
        return true;
    });
}

bool CCameraDB::SetVideoWndMode(int mode) {
    return Execute("SetVideoWndMode", "UPDATE appSetting SET videoWndMode=?", {mode});
}
