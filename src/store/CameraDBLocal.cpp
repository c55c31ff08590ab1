// CCameraDB: cameras on the local network.  Each is a deviceInfo row like a
// cloud camera's (isLocal 1, so the cloud's list never removes it) plus its
// URLs in localCameraUrl.
#include "store/CameraDB.h"
#include "store/StoredPassword.h"

namespace {
constexpr const char* kCreateUrls =
    "CREATE TABLE IF NOT EXISTS localCameraUrl(uid TEXT PRIMARY KEY NOT NULL, mainUrl TEXT NOT NULL,"
    " secondUrl TEXT NOT NULL DEFAULT '', user TEXT NOT NULL DEFAULT '')";

std::string TextOrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

bool CCameraDB::SaveLocalCamera(const LocalCameraRecord& camera) {
    const std::string stored = EncodeStoredPassword(camera.password);
    return Guarded("SaveLocalCamera", false, [&] {
        db_.execQuery(kCreateUrls);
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
            db_.execQuery("INSERT OR REPLACE INTO localCameraUrl(uid,mainUrl,secondUrl,user) VALUES(?,?,?,?)",
                          {camera.uid, camera.mainUrl, camera.secondUrl, camera.user});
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
        CppSQLite3Query q = reader_.execQuery(
            "SELECT d.uid, d.name, d.pwdNew, d.userName, u.mainUrl, u.secondUrl, u.user"
            " FROM deviceInfo d JOIN localCameraUrl u ON u.uid = d.uid"
            " WHERE d.isLocal = 1 AND d.userName = ? ORDER BY d.rowid",
            {userName});
        for (; !q.eof(); q.nextRow()) {
            LocalCameraRecord r;
            r.uid = TextOrEmpty(q.fieldValue(0));
            r.name = TextOrEmpty(q.fieldValue(1));
            r.password = DecodeStoredPassword(TextOrEmpty(q.fieldValue(2)));
            r.userName = TextOrEmpty(q.fieldValue(3));
            r.mainUrl = TextOrEmpty(q.fieldValue(4));
            r.secondUrl = TextOrEmpty(q.fieldValue(5));
            r.user = TextOrEmpty(q.fieldValue(6));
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
