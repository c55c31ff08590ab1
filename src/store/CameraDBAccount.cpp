// CCameraDB: the remembered account (userInfo) and its cameras (deviceInfo).
#include "store/CameraDB.h"

#include "store/StoredPassword.h"

namespace {
// Turns a NULL column, which arrives as a null pointer, into an empty string, since building a
// std::string from a null pointer is undefined.
std::string TextOrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

// Removes every account row; false only when SQLite raises, and Execute has then logged the error.
bool CCameraDB::ClearUserInfo() { return Execute("ClearUserInfo", "DELETE FROM userInfo"); }

// The scrambled text is stored as it is; bound values need no quote doubling.
bool CCameraDB::SaveUserInfo(const std::string& userName, const std::string& password,
                             const std::string& savePassword, int savePwdFlag, int autoLogin) {
    // Scrambled before the write lock is taken, so the lock covers only the SQL.
    const std::string stored = EncodeStoredPassword(password);
    return Guarded("SaveUserInfo", false, [&] {
        // The schema does not make userName unique, so this check and the write that follows, both
        // under writeMutex_ on db_, are what keep one row per name against other writers.
        const bool known = !db_.execQuery("SELECT * FROM userInfo WHERE userName = ?", {userName}).eof();
        if (!known) {
            db_.execQuery("INSERT INTO userInfo(userName,userPassword,userSavePwd,savePwdFlag,autoLogin)"
                          "\t\t\t\t\t\t\tVALUES(?,?,?,?,?)",
                          {userName, stored, savePassword, savePwdFlag, autoLogin});
        } else {
            // Only these four columns change; id, createTime and authority keep what the insert
            // gave them.
            db_.execQuery("UPDATE userInfo SET userPassword=?,userSavePwd=?,savePwdFlag=?,autoLogin=?"
                          "\t\t\t\t\t\t\tWHERE userName = ?",
                          {stored, savePassword, savePwdFlag, autoLogin, userName});
        }
        return true;
    });
}

void CCameraDB::ReadUserInfo(std::string* userName, std::string* password, int* savePwdFlag, int* autoLogin) {
    // Reads whichever row SQLite returns first. With two saved accounts and no ORDER BY, that row
    // is not chosen by this code.
    GuardedRead("ReadUserInfo", 0, [&] {
        CppSQLite3Query q = reader_.execQuery("SELECT * FROM userInfo");
        if (q.eof()) return 0;
        // Read all columns first so a failure leaves every output untouched.
        std::string name = TextOrEmpty(q.fieldValue("userName"));
        std::string stored = TextOrEmpty(q.fieldValue("userPassword"));
        const int flag = q.getIntField("savePwdFlag");
        const int automatic = q.getIntField("autoLogin");
        if (userName) *userName = std::move(name);
        if (password) *password = DecodeStoredPassword(stored);
        if (savePwdFlag) *savePwdFlag = flag;
        if (autoLogin) *autoLogin = automatic;
        return 0;
    });
}

// IS NOT 1, unlike != 1, also matches a NULL isLocal. A row with isLocal NULL is removed, while
// with != 1 the comparison would be NULL and the row would stay.
bool CCameraDB::ClearDeviceInfo() {
    return Execute("ClearDeviceInfo", "DELETE FROM deviceInfo WHERE isLocal IS NOT 1");
}

bool CCameraDB::SaveDeviceInfo(const std::string& uid, const std::string& name, const std::string& pwdNew,
                               const std::string& pwdOld, const std::string& userName, int type, int isShare,
                               int isLocal) {
    const std::string stored = EncodeStoredPassword(pwdNew);
    return Guarded("SaveDeviceInfo", false, [&] {
        // The same check-then-write pattern as SaveUserInfo, keyed on uid, which the schema makes
        // the primary key.
        const bool known = !db_.execQuery("SELECT * FROM deviceInfo WHERE uid = ?", {uid}).eof();
        if (!known) {
            db_.execQuery("INSERT INTO deviceInfo(uid,name,pwdNew,pwdOld,userName,type,isShare,isLocal)"
                          "\t\t\t\t\t\t\tVALUES(?,?,?,?,?,?,?,?)",
                          {uid, name, stored, pwdOld, userName, type, isShare, isLocal});
        } else {
            // userName, type, videoWndIndex, version and updateTime are left as stored.
            db_.execQuery("UPDATE deviceInfo SET name=?,pwdNew=?,pwdOld=?,isShare=?,isLocal=?"
                          "\t\t\t\t\t\t\tWHERE uid = ?",
                          {name, stored, pwdOld, isShare, isLocal, uid});
        }
        return true;
    });
}

bool CCameraDB::SetDeviceName(const std::string& uid, const std::string& name) {
    return Execute("SetDeviceName", "UPDATE deviceInfo SET name=? WHERE uid = ?", {name, uid});
}

std::string CCameraDB::GetUidByName(const std::string& name) {
    return GuardedRead("GetUidByName", std::string(), [&] {
        // name is not unique, so with two cameras named alike only the first row returned is
        // answered.
        CppSQLite3Query q = reader_.execQuery("SELECT * FROM deviceInfo WHERE name = ?", {name});
        return q.eof() ? std::string() : TextOrEmpty(q.fieldValue("uid"));
    });
}

int CCameraDB::GetVideoWndIndex(const std::string& uid) {
    // -1 is also the column's default, so a camera whose index was never set reads the same as a
    // missing uid or a failed read.
    return GuardedRead("GetVideoWndIndex", -1, [&] {
        CppSQLite3Query q = reader_.execQuery("SELECT * FROM deviceInfo WHERE uid = ?", {uid});
        return q.eof() ? -1 : q.getIntField("videoWndIndex");
    });
}

// An unknown uid updates nothing and still returns true.
bool CCameraDB::SetVideoWndIndex(const std::string& uid, int index) {
    return Execute("SetVideoWndIndex", "UPDATE deviceInfo SET videoWndIndex=? WHERE uid = ?", {index, uid});
}
