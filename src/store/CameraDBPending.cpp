// CCameraDB: camera commands that wait for an answer (IOSendInfo).
#include "store/CameraDB.h"

#include <vector>

#include <sqlite3.h>

namespace {

struct PendingEntry {
    std::string uid;
    int type = 0;
    int64_t time = 0;
    int64_t pObj = 0;
};

}  // namespace

bool CCameraDB::ClearIOSendInfo() { return Execute("ClearIOSendInfo", "DELETE FROM IOSendInfo"); }

bool CCameraDB::AddIOSendInfo(const std::string& uid, int type, int64_t time, int timeout, int64_t pObj) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    try {
        db_.execQuery("INSERT INTO IOSendInfo(uid,type,timeout,pObj,time) VALUES(?,?,?,?,?)",
                      {uid, type, timeout, pObj, time});
        return true;
    } catch (const CppSQLite3Exception& error) {
        // A command already pending for (uid, type) is the expected refusal.
        if (error.errorCode() != SQLITE_CONSTRAINT) LogFailure("AddIOSendInfo", error);
        return false;
    }
}

bool CCameraDB::DeleteIOSendInfo(const std::string& uid, int type) {
    if (type == 0) return Execute("DeleteIOSendInfo", "DELETE FROM IOSendInfo WHERE uid=?", {uid});
    return Execute("DeleteIOSendInfo", "DELETE FROM IOSendInfo WHERE uid=? AND type=?", {uid, type});
}

// Each expired row is claimed by deleting it under the lock, and only a row
// this sweep actually removed is handed over.  So an answer that removed the
// entry meanwhile produces no time-out, an entry re-added after the read is
// not touched, and the handler runs without the lock.
int CCameraDB::SweepIOSendInfo(int64_t now, void* context, const IOSendExpiryHandler& onExpired) {
    const std::vector<PendingEntry> expired =
        Guarded("SweepIOSendInfo", std::vector<PendingEntry>(), [&] {
            std::vector<PendingEntry> rows;
            for (CppSQLite3Query q = db_.execQuery("SELECT * FROM IOSendInfo"); !q.eof(); q.nextRow()) {
                const int64_t time = q.getInt64Field("time");
                const int64_t timeout = q.getInt64Field("timeout");
                if (time + timeout > now) continue;
                const char* uid = q.fieldValue("uid");
                rows.push_back({uid ? uid : "", q.getIntField("type"), time, q.getInt64Field("pObj")});
            }
            return rows;
        });

    int handed = 0;
    for (const PendingEntry& entry : expired) {
        const bool claimed = Guarded("SweepIOSendInfo", false, [&] {
            db_.execQuery("DELETE FROM IOSendInfo WHERE uid=? AND type=? AND time=?",
                          {entry.uid, entry.type, entry.time});
            return sqlite3_changes(db_.handle()) > 0;
        });
        if (!claimed) continue;
        ++handed;
        if (onExpired) onExpired(context, entry.uid, entry.type, entry.pObj);
    }
    return handed;
}
