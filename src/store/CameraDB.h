#pragma once
// CCameraDB: the process's one Camera.db connection, with one operation per
// use.  Construction opens (or creates) the file and builds the tables; it
// raises CppSQLite3Exception when the file cannot be used at all.  Every
// other operation swallows SQLite errors (logging them once): writes then
// change nothing and return false, reads return their stated default.
//
// Threads: any thread may call any operation.  Writes go through one
// connection and reads through a second one, each under its own mutex that
// makes an operation (its statements and the reading of their rows) one
// unit.  With the file in write-ahead-log mode while it is open, a read
// never waits for a write, not even one that waits for the disk: the
// user-interface thread reads while a worker writes.  Close returns the file
// to the rollback journal it had, so between runs it is the file earlier
// releases wrote.  No lock is held while the sweep's expiry handler runs, so
// the handler may call back in.
//
// Texts are UTF-8.  Every value is bound, never spliced into SQL, so quotes
// in names, UIDs and folders are stored as they are.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "store/CppSQLite3DB.h"
#include "store/StoreRecords.h"

// Called by SweepIOSendInfo for each pending command that expired, after its
// row is gone.  pObj is the requester's identity exactly as it was added;
// the requester must resolve it to a live object before using it.
using IOSendExpiryHandler =
    std::function<void(void* context, const std::string& uid, int type, int64_t pObj)>;

class CCameraDB {
public:
    static constexpr const char* kFileName = "Camera.db";
    static constexpr int kBusyTimeoutMs = 60000;

    // Opens or creates the file at filePath, creates the missing tables and
    // the default sysConfigInfo row.  Raises CppSQLite3Exception when the
    // file cannot be opened, is read-only, is not a database or is damaged,
    // or when the tables cannot be created.
    explicit CCameraDB(const std::string& filePath);
    CCameraDB(const CCameraDB&) = delete;
    CCameraDB& operator=(const CCameraDB&) = delete;
    ~CCameraDB();  // as Close, errors swallowed

    const std::string& FilePath() const { return filePath_; }

    // Closes both connections, the file back in its rollback journal.
    // Raises CPPSQLITE_ERROR "Unable to close database" when SQLite refuses.
    void Close();

    // True when `table` has a column named exactly `column`; false for a
    // missing table or on failure.
    bool HasColumn(const std::string& table, const std::string& column);

    // Copies the first sysConfigInfo row into info; without a row, or on
    // failure, info keeps its values.
    void ReadSysConfig(SysConfigInfo& info);

    // --- pending camera commands (IOSendInfo) ---
    bool ClearIOSendInfo();
    // time is the pending clock in whole seconds, stored in full.  A second
    // entry for the same (uid, type) is refused and the first one stays.
    bool AddIOSendInfo(const std::string& uid, int type, int64_t time, int timeout, int64_t pObj);
    // type 0 drops every entry of the camera.
    bool DeleteIOSendInfo(const std::string& uid, int type);
    // Removes every entry whose time + timeout <= now and hands each to
    // onExpired, in table order.  Returns the number handed over.
    int SweepIOSendInfo(int64_t now, void* context, const IOSendExpiryHandler& onExpired);

    // --- remembered account (userInfo) ---
    bool ClearUserInfo();
    // Inserts the account or, when userName has a row, updates its password
    // (stored scrambled), savePassword text and flags.
    bool SaveUserInfo(const std::string& userName, const std::string& password,
                      const std::string& savePassword, int savePwdFlag, int autoLogin);
    // From the first row, fills each output that is not null; the password is
    // unscrambled (empty when the stored text is invalid).  Without a row, or
    // on failure, the outputs keep the caller's values.
    void ReadUserInfo(std::string* userName, std::string* password, int* savePwdFlag, int* autoLogin);

    // --- cameras of the account (deviceInfo) ---
    // Removes the cloud's cameras; local cameras (isLocal 1) stay, as the
    // cloud's list knows nothing of them.
    bool ClearDeviceInfo();
    // Inserts the camera or, for a known uid, updates name, pwdNew (stored
    // scrambled), pwdOld, isShare and isLocal; its userName, type and
    // videoWndIndex stay.
    bool SaveDeviceInfo(const std::string& uid, const std::string& name, const std::string& pwdNew,
                        const std::string& pwdOld, const std::string& userName, int type, int isShare,
                        int isLocal);
    bool SetDeviceName(const std::string& uid, const std::string& name);
    // Empty when no camera has that name.
    std::string GetUidByName(const std::string& name);
    // -1 when the uid has no row.
    int GetVideoWndIndex(const std::string& uid);
    bool SetVideoWndIndex(const std::string& uid, int index);

    // --- application settings (appSetting) ---
    bool ClearAppSetting();
    int GetAutoHideTool();        // 1 without a row
    int GetAutoHideToolTime();    // 5 without a row
    int GetAutoRecordVideo();     // 0 without a row
    std::string GetSavePicPath();    // empty without a row
    std::string GetSaveVideoPath();  // empty without a row
    // Inserts the row, or updates every row when one exists.
    bool SaveAppSetting(int autoHideTool, int autoHideToolTime, int autoRecordVideo,
                        const std::string& savePicPath, const std::string& saveVideoPath);
    int GetVideoWndMode();  // 4 without a row
    bool SetVideoWndMode(int mode);

    // --- Ravik's own options (ravikOption: name, integer value) ---
    // A table of its own, made by the first SetOption, so that the tables
    // earlier releases made keep exactly their columns and rows.
    int GetOption(const std::string& name, int fallback);  // fallback without a row or a table
    bool SetOption(const std::string& name, int value);

    // --- local cameras (deviceInfo with isLocal 1, plus localCameraUrl) ---
    // localCameraUrl is a table of its own, made by the first save, so the
    // five tables keep exactly their columns (deviceUrl, for ONVIF cameras,
    // is added to a table saved before it).  Inserts or updates both rows
    // in one transaction.
    bool SaveLocalCamera(const LocalCameraRecord& camera);
    // The local cameras of one account, in the order they were added.
    std::vector<LocalCameraRecord> LoadLocalCameras(const std::string& userName);
    bool DeleteLocalCamera(const std::string& uid);

private:
    void CreateSchema();
    void CreateLocalCameraTable();
    void CheckUsable();
    int ReadAppSettingInt(const char* column, int fallback);
    std::string ReadAppSettingText(const char* column);
    // One statement without rows, as a guarded write.
    bool Execute(const char* operation, const char* sql, const std::vector<CppSQLite3Param>& params = {});
    void LogFailure(const char* operation, const CppSQLite3Exception& error) const;

    // Reads and writes may run at the same time from here on, when the file
    // allows it; otherwise a read waits for a write's commit (logged once).
    void UseWriteAheadLog();
    // Back to the rollback journal, best effort: only the last connection may.
    void LeaveWriteAheadLog() noexcept;

    // Runs body under mutex; an SQLite error is logged and turns into fallback.
    template <typename T, typename Body>
    T GuardedOn(std::mutex& mutex, const char* operation, T fallback, Body&& body) {
        std::lock_guard<std::mutex> lock(mutex);
        try {
            return body();
        } catch (const CppSQLite3Exception& error) {
            LogFailure(operation, error);
            return fallback;
        }
    }
    // A write, or a read that a write depends on: body uses db_.
    template <typename T, typename Body>
    T Guarded(const char* operation, T fallback, Body&& body) {
        return GuardedOn(writeMutex_, operation, fallback, std::forward<Body>(body));
    }
    // A read only: body uses reader_.
    template <typename T, typename Body>
    T GuardedRead(const char* operation, T fallback, Body&& body) {
        return GuardedOn(readMutex_, operation, fallback, std::forward<Body>(body));
    }

    std::mutex writeMutex_;  // guards db_ and every statement on it
    CppSQLite3DB db_;        // the writing connection
    std::mutex readMutex_;   // guards reader_ and every statement on it
    CppSQLite3DB reader_;    // read-only by its own pragma; destroyed before db_
    bool writeAheadLog_ = false;  // set at construction: the file was switched to it
    std::string filePath_;  // immutable after construction
};
