/*
 * Opens, loads and closes Camera.db for start-up and shutdown. OpenCameraStore builds the path
 * with CameraDBPath, sets aside a file SQLite reports as damaged and retries once, then empties
 * IOSendInfo and recreates a file whose IOSendInfo lacks pObj. The LoadStoredSettings overloads
 * read the settings after opening; the ProcessState one wraps the AppSettingValues one and adds
 * the autoQuality option. CloseCameraStore leaves the caller's pointer null.
 */
#include "store/AppStore.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>

#include "util/Log.h"

namespace fs = std::filesystem;

namespace {

const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool IsDamaged(const CppSQLite3Exception& error) {
    // SQLite's extended result codes keep the primary code in the low byte, so extended variants
    // of NOTADB and CORRUPT also count as damage.
    const int primary = error.errorCode() & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Renames the file and its companions; returns the new name, or empty text
// with `reason` set when the main file could not be moved.
std::string SetAside(const std::string& path, std::string& reason) {
    std::string aside = path + ".corrupt-" + UtcStamp();
    std::error_code ec;
    // When a file with this stamp already exists, as after two set-asides within one second, a
    // counter starting at 2 is appended: <stamp>-2, then <stamp>-3.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    // If the main file stays in place, the caller stops rather than create a fresh file over it.
    if (ec) {
        reason = ec.message();
        return {};
    }
    // Companion failures are ignored: the main file has already moved.
    for (const char* suffix : kCompanionSuffixes) {
        std::error_code ignored;
        if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
    }
    return aside;
}

std::string OpenFailureText(const std::string& path, const std::string& reason) {
    return "Cannot open the database file " + path + ": " + reason;
}

}  // namespace

std::string CameraDBPath(const std::string& dataFolder) {
    // An empty folder yields the bare file name, relative to the working directory; "data" becomes
    // "data/Camera.db".
    if (dataFolder.empty() || dataFolder.back() == '/') return dataFolder + CCameraDB::kFileName;
    return dataFolder + "/" + CCameraDB::kFileName;
}

CameraStoreOpenResult OpenCameraStore(const std::string& dataFolder) {
    CameraStoreOpenResult result;
    const std::string path = CameraDBPath(dataFolder);

    try {
        result.db = std::make_unique<CCameraDB>(path);
    } catch (const CppSQLite3Exception& error) {
        // Any other open failure leaves the file untouched and returns the message with db null.
        if (!IsDamaged(error)) {
            result.errorText = OpenFailureText(path, error.errorMessage());
            WriteLog("%s", result.errorText.c_str());
            return result;
        }
        std::string moveReason;
        result.setAsidePath = SetAside(path, moveReason);
        if (result.setAsidePath.empty()) {
            result.errorText = OpenFailureText(path, std::string(error.errorMessage()) +
                                                         "; it could not be set aside: " + moveReason);
            WriteLog("%s", result.errorText.c_str());
            return result;
        }
        WriteLog("Camera.db damaged (%s); kept as %s, starting with a new file", error.errorMessage(),
                 result.setAsidePath.c_str());
        try {
            // One retry only; a second failure is reported like any other.
            result.db = std::make_unique<CCameraDB>(path);
        } catch (const CppSQLite3Exception& retryError) {
            result.errorText = OpenFailureText(path, retryError.errorMessage());
            WriteLog("%s", result.errorText.c_str());
            return result;
        }
    }

    // Runs on every successful open, including the one on a fresh file.
    result.db->ClearIOSendInfo();

    // Only a table that answers with its other columns but lacks pObj is
    // outdated; a failing check must never cost the user a good file.
    if (!result.db->HasColumn("IOSendInfo", "pObj") && result.db->HasColumn("IOSendInfo", "uid")) {
        try {
            // Closed before removal so the connection no longer holds the file; a close failure is
            // only logged.
            result.db->Close();
        } catch (const CppSQLite3Exception& error) {
            WriteLog("Camera.db close before rebuild: %s", error.errorMessage());
        }
        result.db.reset();
        std::error_code ec;
        // The outdated file is deleted, not set aside, and removal errors are ignored; its
        // companions go too, so the new file starts without a stale journal.
        fs::remove(path, ec);
        for (const char* suffix : kCompanionSuffixes) fs::remove(path + suffix, ec);
        result.rebuilt = true;
        WriteLog("Camera.db outdated (IOSendInfo without pObj); rebuilt");
        try {
            result.db = std::make_unique<CCameraDB>(path);
        } catch (const CppSQLite3Exception& error) {
            result.errorText = OpenFailureText(path, error.errorMessage());
            WriteLog("%s", result.errorText.c_str());
        }
    }
    return result;
}

void LoadStoredSettings(CCameraDB& db, SysConfigInfo& sysConfig, AppSettingValues& settings,
                        const std::string& defaultPicFolder, const std::string& defaultVideoFolder) {
    // Cleared first so the record starts from its defaults before the read.
    sysConfig = SysConfigInfo{};
    db.ReadSysConfig(sysConfig);

    settings.autoHideTool = db.GetAutoHideTool();
    settings.autoHideToolTime = db.GetAutoHideToolTime();
    settings.autoRecordVideo = db.GetAutoRecordVideo();
    settings.savePicPath = db.GetSavePicPath();
    settings.saveVideoPath = db.GetSaveVideoPath();

    // Folder creation failures are not fatal: the first snapshot or
    // recording reports the folder it cannot write.
    std::error_code ignored;
    // Only an empty path is replaced and its default folder created; a stored path is kept even if
    // that folder is gone.
    if (settings.savePicPath.empty()) {
        settings.savePicPath = defaultPicFolder;
        fs::create_directories(defaultPicFolder, ignored);
    }
    if (settings.saveVideoPath.empty()) {
        settings.saveVideoPath = defaultVideoFolder;
        fs::create_directories(defaultVideoFolder, ignored);
    }

    // Written back every time, so defaults chosen here are stored.
    db.SaveAppSetting(settings.autoHideTool, settings.autoHideToolTime, settings.autoRecordVideo,
                      settings.savePicPath, settings.saveVideoPath);
}

void LoadStoredSettings(CCameraDB& db, SysConfigInfo& sysConfig, ProcessState& state,
                        const std::string& defaultPicFolder, const std::string& defaultVideoFolder) {
    AppSettingValues settings;
    LoadStoredSettings(db, sysConfig, settings, defaultPicFolder, defaultVideoFolder);
    state.autoHideTool = settings.autoHideTool;
    state.autoHideToolTime = settings.autoHideToolTime;
    state.autoRecordVideo = settings.autoRecordVideo;
    state.savePicPath.Set(settings.savePicPath);
    state.saveVideoPath.Set(settings.saveVideoPath);
    // With 1 passed as GetOption's default, any non-zero result becomes 1 and zero stays 0.
    state.autoQuality = db.GetOption(kAutoQualityOption, 1) != 0 ? 1 : 0;
}

bool SaveAppSettingFromState(CCameraDB& db, const ProcessState& state) {
    return db.SaveAppSetting(state.autoHideTool, state.autoHideToolTime, state.autoRecordVideo,
                             state.savePicPath.Get(), state.saveVideoPath.Get());
}

std::string CloseCameraStore(std::unique_ptr<CCameraDB>& db, SysConfigInfo& sysConfig) {
    std::string failure;
    if (db) {
        db->ClearIOSendInfo();
        try {
            db->Close();
        } catch (const CppSQLite3Exception& error) {
            failure = error.errorMessage();
            WriteLog("Camera.db close: %s", failure.c_str());
        }
        // Freed even when Close threw, so the pointer is null on return.
        db.reset();
    }
    // Reset even when db was null.
    sysConfig = SysConfigInfo{};
    return failure;
}
