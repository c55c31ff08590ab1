#pragma once
// Camera.db at start-up and shutdown, for the application object.  Qt-free:
// the caller supplies the data folder and the default media folders.
//
// Damaged files: a Camera.db that SQLite reports as not a database or as
// malformed is renamed to "Camera.db.corrupt-<YYYYMMDD-HHMMSS>" (UTC; its
// -journal/-wal/-shm companions move with it) and a fresh file is created,
// so nothing is overwritten without a trace.  Any other failure (no
// permission, missing folder, disk full, read-only file) is returned as a
// message for the user and start-up must end.
//
// All functions here run on the user-interface thread.
#include <memory>
#include <string>

#include "store/CameraDB.h"
#include "store/StoreRecords.h"
#include "state/ProcessState.h"

struct CameraStoreOpenResult {
    std::unique_ptr<CCameraDB> db;  // null exactly when errorText is set
    // For the user: names the file and SQLite's reason.
    std::string errorText;
    // Set when a damaged file was kept aside under this path.
    std::string setAsidePath;
    // True when an outdated file (IOSendInfo without pObj) was replaced.
    bool rebuilt = false;
};

// Opens or creates dataFolder/Camera.db, empties the pending-command table
// and replaces a file whose IOSendInfo lacks the pObj column with a fresh
// one.  Never throws.
CameraStoreOpenResult OpenCameraStore(const std::string& dataFolder);

// Reads sysConfigInfo and the application settings; an empty folder setting
// becomes the given default (created on disk when missing); then writes the
// appSetting row back.  The defaults are full folder paths, e.g.
// "<pictures>/Ravik/".
void LoadStoredSettings(CCameraDB& db, SysConfigInfo& sysConfig, AppSettingValues& settings,
                        const std::string& defaultPicFolder, const std::string& defaultVideoFolder);

// The ravikOption name of ProcessState::autoQuality.
inline constexpr char kAutoQualityOption[] = "autoQuality";

// The same on the process-wide settings in state: reads them (and Ravik's own
// options) from the store into state and writes the row back.
void LoadStoredSettings(CCameraDB& db, SysConfigInfo& sysConfig, ProcessState& state,
                        const std::string& defaultPicFolder, const std::string& defaultVideoFolder);

// Writes the appSetting row from the process-wide settings (after the
// settings dialog changed them).
bool SaveAppSettingFromState(CCameraDB& db, const ProcessState& state);

// Shutdown: empties the pending-command table, closes and frees the
// connection, and returns the system record to its defaults.  Returns empty
// text, or the reason the close failed (the connection is freed anyway).
// Safe to call when db is null.
std::string CloseCameraStore(std::unique_ptr<CCameraDB>& db, SysConfigInfo& sysConfig);

// dataFolder + "Camera.db", with a separator added when dataFolder lacks one.
std::string CameraDBPath(const std::string& dataFolder);
