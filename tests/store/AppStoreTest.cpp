// Camera.db at start-up and shutdown: creation, rebuild of outdated files,
// damaged and unopenable files, folder defaults.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "store/AppStore.h"
#include "store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Opens in binary mode with truncation, so the file holds exactly these bytes with no newline
// translation. Open and write errors are not checked here.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Files in the folder whose names start with prefix.
int CountFiles(const std::string& folder, const std::string& prefix, std::string* lastName = nullptr) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind(prefix, 0) == 0 is a starts-with test, because rfind only looks for a match that
        // begins at position 0. lastName ends up with the last match in directory iteration order,
        // and that order is unspecified.
        if (name.rfind(prefix, 0) == 0) {
            ++count;
            if (lastName) *lastName = name;
        }
    }
    return count;
}

// Each test gets a fresh TempFolder, and dbFile names Camera.db inside it. The one helper reads a
// single value by file path through ReadOne, so its result does not depend on the CCameraDB being
// tested.
class AppStoreTest : public ::testing::Test {
protected:
    std::string dbFile() const { return folder.file("Camera.db"); }
    std::string one(const std::string& sql) const { return ReadOne(dbFile(), sql); }

    TempFolder folder;
};

// Opening an empty folder creates the file but does not report a rebuild, since nothing existed
// before. The count skips SQLite's internal sqlite_ tables, so five means the store's own tables.
// Row id 0 of sysConfigInfo must hold the default skinColor 34252.
TEST_F(AppStoreTest, EmptyFolderGetsAFreshFileWithDefaultRow) {
    CameraStoreOpenResult opened = OpenCameraStore(folder.path());
    ASSERT_TRUE(opened.db) << opened.errorText;
    EXPECT_EQ(opened.errorText, "");
    EXPECT_FALSE(opened.rebuilt);
    EXPECT_EQ(opened.db->FilePath(), dbFile());
    EXPECT_EQ(one("SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), "5");
    EXPECT_EQ(one("SELECT skinColor FROM sysConfigInfo WHERE id=0"), "34252");
}

// The test relies on folder.path() ending in a separator, which pop_back removes. CameraDBPath
// must give the same file path with or without it.
TEST_F(AppStoreTest, DataFolderWithoutTrailingSeparatorIsAccepted) {
    std::string bare = folder.path();
    bare.pop_back();
    EXPECT_EQ(CameraDBPath(bare), dbFile());
    EXPECT_EQ(CameraDBPath(folder.path()), dbFile());
}

TEST_F(AppStoreTest, StartupEmptiesPendingCommandsAndKeepsTheRest) {
    {
        // The inner block destroys the first CCameraDB before the second open. The second open
        // must empty IOSendInfo and keep the deviceInfo row.
        CameraStoreOpenResult first = OpenCameraStore(folder.path());
        ASSERT_TRUE(first.db);
        first.db->AddIOSendInfo("UID", 1, 0, 8, 0);
        first.db->SaveDeviceInfo("UID", "Door", "pw", "52063714", "alice", 1, 1, 0);
    }
    CameraStoreOpenResult second = OpenCameraStore(folder.path());
    ASSERT_TRUE(second.db);
    EXPECT_EQ(one("SELECT count(*) FROM IOSendInfo"), "0");
    EXPECT_EQ(one("SELECT name FROM deviceInfo"), "Door");
}

TEST_F(AppStoreTest, OutdatedFileWithoutPObjIsReplacedByFreshFile) {
    // Builds an older layout: IOSendInfo has no pObj column, and there is a user row and a
    // non-default sysConfigInfo row.
    ExecuteSql(dbFile(),
               "CREATE TABLE IOSendInfo(uid TEXT, type INTEGER, time INTEGER DEFAULT 0, timeout INTEGER DEFAULT 0,"
               " PRIMARY KEY (uid,type));"
               "CREATE TABLE userInfo(id INTEGER PRIMARY KEY AUTOINCREMENT, userName TEXT, userPassword TEXT);"
               "INSERT INTO userInfo(userName) VALUES('old account');"
               "CREATE TABLE sysConfigInfo(id INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL, skinColor INTEGER);"
               "INSERT INTO sysConfigInfo VALUES(0, 'Old', 1);");

    CameraStoreOpenResult opened = OpenCameraStore(folder.path());
    ASSERT_TRUE(opened.db) << opened.errorText;
    // Nothing is carried over from the outdated file. userInfo is empty and sysConfigInfo holds
    // only the default row.
    EXPECT_TRUE(opened.rebuilt);
    EXPECT_TRUE(opened.db->HasColumn("IOSendInfo", "pObj"));
    EXPECT_EQ(one("SELECT count(*) FROM userInfo"), "0");
    EXPECT_EQ(ReadRows(dbFile(), "SELECT id, name, skinColor FROM sysConfigInfo"),
              (std::vector<std::vector<std::string>>{{"0", "Ravik", "34252"}}));
    // The connection handed back is the one on the new file.
    ASSERT_TRUE(opened.db->SaveAppSetting(1, 5, 0, "/p", "/v"));
    // Reading savePicPath back from dbFile shows the returned connection writes to the new file at
    // the original path.
    EXPECT_EQ(one("SELECT savePicPath FROM appSetting"), "/p");
}

// A real database whose pages behind the first were overwritten.
void WriteScribbledDatabase(const std::string& path) {
    // page_size 1024 makes page one the first 1024 bytes. The 300 padded rows plus the index need
    // far more than one page. Overwriting 6 KiB from byte 1024 therefore leaves the header page
    // whole but spoils the pages behind it, so the file still looks like SQLite yet is malformed.
    ExecuteSql(path, "PRAGMA page_size=1024; CREATE TABLE filler(a TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300)"
                     " INSERT INTO filler SELECT printf('row %05d padding padding', i) FROM n;"
                     "CREATE INDEX filler_a ON filler(a);");
    // Opening with in|out does not truncate, so seekp and write overwrite bytes in place.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(1024);
    const std::string junk(6 * 1024, '\xA5');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

TEST_F(AppStoreTest, DamagedFileIsKeptAsideAndAFreshOneCreated) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // Two kinds of damage: 8192 'G' bytes that are no database at all, and a real database with
    // overwritten pages.
    const Case cases[] = {
        {"not a database", [](const std::string& path) { WriteFile(path, std::string(8192, 'G')); }},
        {"malformed pages", WriteScribbledDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate TempFolder per case keeps the first case's set-aside and fresh files from
        // affecting the second.
        TempFolder local;
        const std::string path = local.file("Camera.db");
        c.make(path);
        std::ifstream original(path, std::ios::binary);
        // The original bytes are captured before opening so the set-aside copy can be compared
        // byte for byte.
        const std::string originalBytes((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
        // A companion journal is planted beside the damaged file to check that it does not survive
        // next to the fresh one.
        WriteFile(path + "-journal", "companion");

        CameraStoreOpenResult opened = OpenCameraStore(local.path());
        ASSERT_TRUE(opened.db) << opened.errorText;
        ASSERT_NE(opened.setAsidePath, "");
        // Starts-with test: the set-aside name must be the original path followed by ".corrupt-"
        // and some suffix.
        EXPECT_EQ(opened.setAsidePath.rfind(path + ".corrupt-", 0), 0u) << opened.setAsidePath;

        std::ifstream kept(opened.setAsidePath, std::ios::binary);
        const std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(keptBytes, originalBytes);
        // No stale journal may sit beside the fresh file.
        EXPECT_FALSE(fs::exists(path + "-journal"));
        EXPECT_EQ(ReadOne(path, "SELECT skinColor FROM sysConfigInfo"), "34252");
        // The fresh file at the original path carries the default system row and passes
        // integrity_check.
        EXPECT_EQ(ReadOne(path, "PRAGMA integrity_check"), "ok");
    }
}

TEST_F(AppStoreTest, SecondDamagedFileInTheSameSecondDoesNotOverwriteTheFirst) {
    // Two damaged files are set aside back to back, so a name built only from the current second
    // could repeat. 'A' + round makes the two files' contents differ.
    for (int round = 0; round < 2; ++round) {
        WriteFile(dbFile(), std::string(4096, static_cast<char>('A' + round)));
        CameraStoreOpenResult opened = OpenCameraStore(folder.path());
        ASSERT_TRUE(opened.db) << opened.errorText;
    }
    // Two names with the prefix show the second set-aside did not overwrite the first.
    EXPECT_EQ(CountFiles(folder.path(), "Camera.db.corrupt-"), 2);
}

// Three kinds of folder make opening fail: one that is missing, a path under a plain file, and a
// folder where Camera.db is itself a directory. Each must give no db, an error text naming the
// full Camera.db path and SQLite's reason, and no set-aside path. A file that cannot be opened is
// not handled as a damaged one.
TEST_F(AppStoreTest, UnopenableFileGivesTextNamingFileAndReason) {
    struct Case {
        const char* what;
        std::string dataFolder;
        const char* reason;
    };
    WriteFile(folder.file("plainfile"), "x");
    fs::create_directory(folder.file("dirdb"));
    fs::create_directory(folder.file("dirdb/Camera.db"));
    const Case cases[] = {
        {"folder does not exist", folder.file("missing/"), "SQLITE_CANTOPEN[14]: unable to open database file"},
        {"folder is a file", folder.file("plainfile/"), "SQLITE_CANTOPEN[14]: unable to open database file"},
        {"Camera.db is a folder", folder.file("dirdb/"), "SQLITE_CANTOPEN[14]: unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraStoreOpenResult opened = OpenCameraStore(c.dataFolder);
        EXPECT_FALSE(opened.db);
        EXPECT_NE(opened.errorText.find(c.dataFolder + "Camera.db"), std::string::npos) << opened.errorText;
        EXPECT_NE(opened.errorText.find(c.reason), std::string::npos) << opened.errorText;
        EXPECT_EQ(opened.setAsidePath, "");
    }
    EXPECT_TRUE(fs::is_directory(folder.file("dirdb/Camera.db")));  // nothing was moved or removed
}

TEST_F(AppStoreTest, EmptySettingsGetDefaultFoldersAndTheRowIsWritten) {
    CameraStoreOpenResult opened = OpenCameraStore(folder.path());
    ASSERT_TRUE(opened.db);
    SysConfigInfo sysConfig;
    sysConfig.skinColor = 1;
    AppSettingValues settings;
    settings.autoHideTool = 0;
    const std::string pictures = folder.file("Pictures/Ravik/");
    const std::string videos = folder.file("Videos/Ravik/");

    // No appSetting row exists yet. skinColor 1 must be replaced by the stored 34252, and
    // autoHideTool 0 by the default 1. Both paths become the given folders, which are created on
    // disk, and the row is written with videoWndMode 4.
    LoadStoredSettings(*opened.db, sysConfig, settings, pictures, videos);

    EXPECT_EQ(sysConfig.skinColor, 34252);
    EXPECT_EQ(settings.autoHideTool, 1);
    EXPECT_EQ(settings.autoHideToolTime, 5);
    EXPECT_EQ(settings.autoRecordVideo, 0);
    EXPECT_EQ(settings.savePicPath, pictures);
    EXPECT_EQ(settings.saveVideoPath, videos);
    EXPECT_TRUE(fs::is_directory(pictures));
    EXPECT_TRUE(fs::is_directory(videos));
    EXPECT_EQ(ReadRows(dbFile(), "SELECT autoHideTool, autoHideToolTime, autoRecordVideo, savePicPath, saveVideoPath, videoWndMode FROM appSetting"),
              (std::vector<std::vector<std::string>>{{"1", "5", "0", pictures, videos, "4"}}));
}

// Stored values win. Only the empty saveVideoPath is replaced and written back. The picture
// default folder is not created because the stored picture path is used, and the table still has
// one row.
TEST_F(AppStoreTest, StoredSettingsAreKeptAndOnlyEmptyFoldersDefaulted) {
    CameraStoreOpenResult opened = OpenCameraStore(folder.path());
    ASSERT_TRUE(opened.db);
    ASSERT_TRUE(opened.db->SaveAppSetting(0, 30, 1, "/mine/pics", ""));
    SysConfigInfo sysConfig;
    AppSettingValues settings;
    LoadStoredSettings(*opened.db, sysConfig, settings, folder.file("P/"), folder.file("V/"));
    EXPECT_EQ(settings.autoHideTool, 0);
    EXPECT_EQ(settings.autoHideToolTime, 30);
    EXPECT_EQ(settings.autoRecordVideo, 1);
    EXPECT_EQ(settings.savePicPath, "/mine/pics");
    EXPECT_EQ(settings.saveVideoPath, folder.file("V/"));
    EXPECT_FALSE(fs::exists(folder.file("P/")));
    EXPECT_EQ(one("SELECT count(*) FROM appSetting"), "1");
    EXPECT_EQ(one("SELECT saveVideoPath FROM appSetting"), folder.file("V/"));
}

TEST_F(AppStoreTest, ProcessStateIsLoadedFromAndSavedToTheRow) {
    CameraStoreOpenResult opened = OpenCameraStore(folder.path());
    ASSERT_TRUE(opened.db);
    ASSERT_TRUE(opened.db->SaveAppSetting(0, 12, 1, "/pics", "/vids"));
    ASSERT_TRUE(opened.db->SetOption(kAutoQualityOption, 0));
    ProcessState state;
    SysConfigInfo sysConfig;
    // ProcessState holds atomics, read with load, and path holders with Get/Set. autoQuality comes
    // from the option set through SetOption, not from the appSetting row.
    LoadStoredSettings(*opened.db, sysConfig, state, folder.file("P/"), folder.file("V/"));
    EXPECT_EQ(state.autoQuality.load(), 0);
    EXPECT_EQ(state.autoHideTool.load(), 0);
    EXPECT_EQ(state.autoHideToolTime.load(), 12);
    EXPECT_EQ(state.autoRecordVideo.load(), 1);
    EXPECT_EQ(state.savePicPath.Get(), "/pics");
    EXPECT_EQ(state.saveVideoPath.Get(), "/vids");

    state.autoHideToolTime = 45;
    state.saveVideoPath.Set("/elsewhere");
    // SaveAppSettingFromState writes the whole row from the state, so unchanged fields are written
    // back as they were loaded.
    ASSERT_TRUE(SaveAppSettingFromState(*opened.db, state));
    EXPECT_EQ(ReadRows(dbFile(), "SELECT autoHideTool, autoHideToolTime, autoRecordVideo, savePicPath, saveVideoPath FROM appSetting"),
              (std::vector<std::vector<std::string>>{{"0", "45", "1", "/pics", "/elsewhere"}}));
}

TEST_F(AppStoreTest, ShutdownClearsPendingClosesAndResetsTheRecord) {
    CameraStoreOpenResult opened = OpenCameraStore(folder.path());
    ASSERT_TRUE(opened.db);
    opened.db->AddIOSendInfo("UID", 1, 0, 8, 0);
    SysConfigInfo sysConfig;
    sysConfig.skinColor = 1;

    // An empty string means success. The call must empty pending IOSendInfo entries, reset the
    // unique_ptr to null, and put sysConfig back to its defaults.
    EXPECT_EQ(CloseCameraStore(opened.db, sysConfig), "");
    EXPECT_FALSE(opened.db);
    EXPECT_EQ(sysConfig.skinColor, 34252);
    EXPECT_EQ(one("SELECT count(*) FROM IOSendInfo"), "0");

    std::unique_ptr<CCameraDB> none;
    EXPECT_EQ(CloseCameraStore(none, sysConfig), "");  // a copy that never opened the store
}

}  // namespace
