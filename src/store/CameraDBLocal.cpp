// CCameraDB: cameras on the local network.  Each is a deviceInfo row like a
// cloud camera's (isLocal 1, so the cloud's list never removes it) plus its
// URLs in localCameraUrl.
#include "store/CameraDB.h"
#include "store/StoredPassword.h"

namespace {
constexpr const char* kCreateUrls =
    "CREATE TABLE IF NOT EXISTS localCameraUrl(uid TEXT PRIMARY KEY NOT NULL, mainUrl TEXT NOT NULL,"
    " secondUrl TEXT NOT NULL DEFAULT '', user TEXT NOT NULL DEFAULT '',"
    " deviceUrl TEXT NOT NULL DEFAULT '')";

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

// On a connection whose lock the caller holds (CCameraDB::HasColumn takes it).
bool TableHasColumn(CppSQLite3DB& db, const char* table, const char* column) {
    CppSQLite3Query q = db.execQuery((std::string("PRAGMA table_info(") + table + ")").c_str());
    for (; !q.eof(); q.nextRow())
        if (TextOrEmpty(q.fieldValue(1)) == column) return true;
    return false;
}
}  // namespace

// A table written before ONVIF cameras lacks deviceUrl; the column is added
// with '' for every row, so older rows read as the plain RTSP cameras they are.
void CCameraDB::CreateLocalCameraTable() {
    db_.execQuery(kCreateUrls);
    if (!TableHasColumn(db_, "localCameraUrl", "deviceUrl"))
        db_.execQuery("ALTER TABLE localCameraUrl ADD COLUMN deviceUrl TEXT NOT NULL DEFAULT ''");
}

bool CCameraDB::SaveLocalCamera(const LocalCameraRecord& camera) {
    const std::string stored = EncodeStoredPassword(camera.password);
    return Guarded("SaveLocalCamera", false, [&] {
        CreateLocalCameraTable();
        db_.execQuery("BEGIN IMMEDIATE");
        try {
            if (db_.execQuery("SELECT uid FROM deviceInfo WHERE uid = ?", {camera.uid}).eof()) {
                db_.execQuery("INSERT INTO deviceInfo(uid,name,pwdNew,pwdOld,userName,type,isShare,isLocal)"
                              " VALUES(?,?,?,?,?,0,0,1)",
                              {camera.uid, camera.name, stored, std::string(), camera.userName});
            } else {
                db_.execQuery("UPDATE deviceInfo SET name=?,pwdNew=?,isLocal=1 WHERE uid = ?",
                              {camera.name, stored, camera.uid});
            }
            db_.execQuery("INSERT OR REPLACE INTO localCameraUrl(uid,mainUrl,secondUrl,user,deviceUrl)"
                          " VALUES(?,?,?,?,?)",
                          {camera.uid, camera.mainUrl, camera.secondUrl, camera.user, camera.deviceUrl});
            db_.execQuery("COMMIT");
        } catch (...) {
            try {
                db_.execQuery("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
        return true;
    });
}

std::vector<LocalCameraRecord> CCameraDB::LoadLocalCameras(const std::string& userName) {
    return GuardedRead("LoadLocalCameras", std::vector<LocalCameraRecord>(), [&] {
        std::vector<LocalCameraRecord> out;
        // No camera was ever added: no table, and nothing to say about it.
        if (reader_.execQuery("SELECT name FROM sqlite_master WHERE type='table' AND name='localCameraUrl'").eof())
            return out;
        // A table from before ONVIF cameras (not yet upgraded by a write)
        // has no deviceUrl: its rows are plain RTSP cameras.
        const bool hasDeviceUrl = TableHasColumn(reader_, "localCameraUrl", "deviceUrl");
        const std::string sql =
            std::string("SELECT d.uid, d.name, d.pwdNew, d.userName, u.mainUrl, u.secondUrl, u.user, ") +
            (hasDeviceUrl ? "u.deviceUrl" : "''") +
            " FROM deviceInfo d JOIN localCameraUrl u ON u.uid = d.uid"
            " WHERE d.isLocal = 1 AND d.userName = ? ORDER BY d.rowid";
        CppSQLite3Query q = reader_.execQuery(sql.c_str(), {userName});
        for (; !q.eof(); q.nextRow()) {
            LocalCameraRecord r;
            r.uid = TextOrEmpty(q.fieldValue(0));
            r.name = TextOrEmpty(q.fieldValue(1));
            r.password = DecodeStoredPassword(TextOrEmpty(q.fieldValue(2)));
            r.userName = TextOrEmpty(q.fieldValue(3));
            r.mainUrl = TextOrEmpty(q.fieldValue(4));
            r.secondUrl = TextOrEmpty(q.fieldValue(5));
            r.user = TextOrEmpty(q.fieldValue(6));
            r.deviceUrl = TextOrEmpty(q.fieldValue(7));
            out.push_back(std::move(r));
        }
        return out;
    });
}

bool CCameraDB::DeleteLocalCamera(const std::string& uid) {
    return Guarded("DeleteLocalCamera", false, [&] {
        db_.execQuery("DELETE FROM deviceInfo WHERE uid = ? AND isLocal = 1", {uid});
        if (!db_.execQuery("SELECT name FROM sqlite_master WHERE type='table' AND name='localCameraUrl'").eof())
            db_.execQuery("DELETE FROM localCameraUrl WHERE uid = ?", {uid});
        return true;
    });
}
