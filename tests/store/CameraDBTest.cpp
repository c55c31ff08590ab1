// Camera.db operations on a real file in a private folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/CameraDB.h"
#include "store/CameraDBSchema.h"
#include "store/StoreTestSupport.h"
#include "store/StoredPassword.h"

namespace {

// folder is declared before db, so it is constructed first and dbFile() has a folder to name when
// db is built. Members are destroyed in reverse order, so db closes before the folder goes. Every
// test starts with the tables and default row that the CCameraDB constructor writes.
class CameraDBTest : public ::testing::Test {
protected:
    std::string dbFile() const { return folder.file("Camera.db"); }
    std::string one(const std::string& sql) const { return ReadOne(dbFile(), sql); }

    TempFolder folder;
    std::unique_ptr<CCameraDB> db = std::make_unique<CCameraDB>(dbFile());
};

TEST_F(CameraDBTest, NewFileHoldsTheFiveTablesAsWritten) {
    // Rowid order in sqlite_master is the order the tables were added, which the test compares
    // with the order of kCreateTables.
    const auto rows = ReadRows(dbFile(), "SELECT name, sql FROM sqlite_master WHERE type='table' "
                                         "AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    const std::vector<std::string> names = {"sysConfigInfo", "appSetting", "userInfo", "deviceInfo", "IOSendInfo"};
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rows[i][0], names[i]);
        // SQLite drops "IF NOT EXISTS" from what it keeps; the rest is verbatim.
        std::string expected = camera_db_schema::kCreateTables[i];
        // 14 is the length of "IF NOT EXISTS " including its trailing space.
        expected.erase(expected.find("IF NOT EXISTS "), 14);
        EXPECT_EQ(rows[i][1], expected);
    }
}

TEST_F(CameraDBTest, DefaultSystemRowIsWrittenOnceAcrossReopens) {
    // Two destroy-and-reopen cycles must not add a second system row.
    for (int reopen = 0; reopen < 2; ++reopen) {
        db.reset();
        db = std::make_unique<CCameraDB>(dbFile());
    }
    const auto rows = ReadRows(dbFile(), "SELECT id, name, albumName, openSetTimeZone, serverPostType_zh, "
                                         "serverPostType_en, skinColor, typeof(skinColor) FROM sysConfigInfo");
    ASSERT_EQ(rows.size(), 1u);
    // typeof must be integer: skinColor is stored as a number, not text.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "Ravik", "RavikAlbum", "0", "110", "111", "34252", "integer"}));
    EXPECT_EQ(one("SELECT count(*) FROM appSetting"), "0");
}

TEST_F(CameraDBTest, ReadSysConfigCopiesTheRowAndKeepsValuesWithoutOne) {
    // Sets a NULL albumName to check that it reads back as empty text, replacing "before".
    ExecuteSql(dbFile(), "UPDATE sysConfigInfo SET name='X', albumName=NULL, skinColor=65280");
    SysConfigInfo info;
    info.albumName = "before";
    db->ReadSysConfig(info);
    EXPECT_EQ(info.name, "X");
    EXPECT_EQ(info.albumName, "");
    EXPECT_EQ(info.serverPostType_en, 111);
    EXPECT_EQ(info.skinColor, 65280);

    ExecuteSql(dbFile(), "DELETE FROM sysConfigInfo");
    SysConfigInfo untouched;
    untouched.skinColor = 7;
    // With no row at all, ReadSysConfig leaves every field alone. skinColor stays 7 and name keeps
    // the struct's own default.
    db->ReadSysConfig(untouched);
    EXPECT_EQ(untouched.skinColor, 7);
    EXPECT_EQ(untouched.name, "Ravik");
}

TEST_F(CameraDBTest, HasColumnMatchesExactNamesOnly) {
    struct Case {
        const char* table;
        const char* column;
        bool expected;
    };
    // Matching is exact and case-sensitive: "pobj" fails, and so do an empty name and an unknown
    // table. A table name carrying quote and statement text must be taken as a plain name. The
    // userName check after the loop shows userInfo was not dropped.
    const Case cases[] = {
        {"IOSendInfo", "pObj", true},   {"IOSendInfo", "pobj", false},   {"IOSendInfo", "", false},
        {"deviceInfo", "videoWndIndex", true}, {"noSuchTable", "uid", false}, {"x\" ; DROP TABLE userInfo; --", "uid", false},
    };
    for (const Case& c : cases) EXPECT_EQ(db->HasColumn(c.table, c.column), c.expected) << c.table << "." << c.column;
    EXPECT_TRUE(db->HasColumn("userInfo", "userName"));
}

TEST_F(CameraDBTest, SaveUserInfoInsertsThenUpdatesTheSameRow) {
    ASSERT_TRUE(db->SaveUserInfo("a@b.c", "first", "", 1, 1));
    // A second save with the same userName updates that row. savePwdFlag and autoLogin take the
    // second call's zeros, and userSavePwd takes its empty text.
    ASSERT_TRUE(db->SaveUserInfo("a@b.c", "second", "", 0, 0));
    const auto rows = ReadRows(dbFile(), "SELECT userName, userSavePwd, savePwdFlag, autoLogin, userPassword FROM userInfo");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "a@b.c");
    EXPECT_EQ(rows[0][1], "");
    EXPECT_EQ(rows[0][2], "0");
    EXPECT_EQ(rows[0][3], "0");
    // Kept scrambled, never in clear.
    EXPECT_NE(rows[0][4], "second");
    EXPECT_EQ(DecodeStoredPassword(rows[0][4]), "second");

    std::string name, password;
    int savePwd = -1, autoLogin = -1;
    db->ReadUserInfo(&name, &password, &savePwd, &autoLogin);
    EXPECT_EQ(name, "a@b.c");
    EXPECT_EQ(password, "second");
    EXPECT_EQ(savePwd, 0);
    EXPECT_EQ(autoLogin, 0);

    // A different userName adds a row instead of replacing the first one.
    ASSERT_TRUE(db->SaveUserInfo("other@b.c", "pw", "", 1, 1));
    EXPECT_EQ(one("SELECT count(*) FROM userInfo"), "2");
}

TEST_F(CameraDBTest, ReadUserInfoLeavesOutputsWithoutARowAndSkipsNullOnes) {
    std::string name = "keep", password = "keep";
    int savePwd = 1, autoLogin = 1;
    // With no row, every output keeps its value.
    db->ReadUserInfo(&name, &password, &savePwd, &autoLogin);
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(password, "keep");

    ASSERT_TRUE(db->SaveUserInfo("u", "p", "", 0, 1));
    // Null pointers are skipped. password and savePwd keep their old values while name and
    // autoLogin are filled.
    db->ReadUserInfo(&name, nullptr, nullptr, &autoLogin);
    EXPECT_EQ(name, "u");
    EXPECT_EQ(password, "keep");
    EXPECT_EQ(savePwd, 1);
}

TEST_F(CameraDBTest, UndecodableStoredPasswordReadsEmpty) {
    // The decoder rejects none of these stored values silently. Each must set the password output
    // to empty, not leave "before" or return the raw text.
    for (const char* stored : {"plain", "#", "#zz", "#0123456789abcdef"}) {
        ExecuteSql(dbFile(), "DELETE FROM userInfo");
        ExecuteSql(dbFile(), std::string("INSERT INTO userInfo(userName,userPassword) VALUES('u','") + stored + "')");
        std::string password = "before";
        db->ReadUserInfo(nullptr, &password, nullptr, nullptr);
        EXPECT_EQ(password, "") << stored;
    }
}

TEST_F(CameraDBTest, EmptyPasswordIsStoredEmpty) {
    ASSERT_TRUE(db->SaveUserInfo("u", "", "", 0, 0));
    // An empty password is stored as empty text rather than in scrambled form.
    EXPECT_EQ(one("SELECT userPassword FROM userInfo"), "");
}

TEST_F(CameraDBTest, SaveDeviceInfoUpdateKeepsPaneOwnerAndType) {
    ASSERT_TRUE(db->SaveDeviceInfo("UID1", "Door", "pw1", "52063714", "alice", 3, 1, 0));
    EXPECT_EQ(db->GetVideoWndIndex("UID1"), -1);
    ASSERT_TRUE(db->SetVideoWndIndex("UID1", 5));
    // Arguments from the second call: userName "bob", type 9, isShare 0, isLocal 1. The update
    // keeps userName, type and videoWndIndex from before and takes name, isShare, isLocal and both
    // passwords from the new call. pwdOld is stored as given, while pwdNew is scrambled.
    ASSERT_TRUE(db->SaveDeviceInfo("UID1", "Garden", "pw2", "52063714", "bob", 9, 0, 1));

    const auto rows = ReadRows(dbFile(), "SELECT name, userName, type, isShare, isLocal, videoWndIndex, pwdOld, pwdNew FROM deviceInfo");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Garden");
    EXPECT_EQ(rows[0][1], "alice");
    EXPECT_EQ(rows[0][2], "3");
    EXPECT_EQ(rows[0][3], "0");
    EXPECT_EQ(rows[0][4], "1");
    EXPECT_EQ(rows[0][5], "5");
    EXPECT_EQ(rows[0][6], "52063714");
    EXPECT_EQ(DecodeStoredPassword(rows[0][7]), "pw2");
    EXPECT_EQ(db->GetVideoWndIndex("UID1"), 5);
}

TEST_F(CameraDBTest, DeviceLookupsOfUnknownCamerasGiveDefaults) {
    EXPECT_EQ(db->GetVideoWndIndex("nobody"), -1);
    EXPECT_EQ(db->GetUidByName("nobody"), "");
    // No row matches, so nothing is created, yet the call still returns true.
    EXPECT_TRUE(db->SetVideoWndIndex("nobody", 3));  // no row: nothing to change, not an error
    EXPECT_EQ(one("SELECT count(*) FROM deviceInfo"), "0");
}

TEST_F(CameraDBTest, SetDeviceNameAndFindByName) {
    ASSERT_TRUE(db->SaveDeviceInfo("UID1", "Door", "pw", "52063714", "alice", 1, 1, 0));
    ASSERT_TRUE(db->SaveDeviceInfo("UID2", "Hall", "pw", "52063714", "alice", 1, 1, 0));
    // After the rename, the old name no longer maps to UID2. ClearDeviceInfo then empties the
    // table, so no name maps at all.
    ASSERT_TRUE(db->SetDeviceName("UID2", "Porch"));
    EXPECT_EQ(db->GetUidByName("Porch"), "UID2");
    EXPECT_EQ(db->GetUidByName("Hall"), "");
    EXPECT_EQ(db->GetUidByName("Door"), "UID1");
    ASSERT_TRUE(db->ClearDeviceInfo());
    EXPECT_EQ(db->GetUidByName("Door"), "");
}

// Every text column that takes a caller's value, with quotes and other
// characters that would break a statement built by formatting.
TEST_F(CameraDBTest, QuotesAndSqlFragmentsRoundTripInEveryTextColumn) {
    const std::vector<std::string> texts = {
        "O'Brien's porch", "''", "a\"b", "x'); DELETE FROM deviceInfo; --", "Пётр 门口 דלת", "%s%d%n",
    };
    int pane = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Each text goes into every text argument, and pane rises so each camera gets a distinct
        // index.
        ASSERT_TRUE(db->SaveDeviceInfo(text, text, text, text, text, 1, 1, 0));
        ASSERT_TRUE(db->SetVideoWndIndex(text, ++pane));
        EXPECT_EQ(db->GetVideoWndIndex(text), pane);
        EXPECT_EQ(db->GetUidByName(text), text);
        ASSERT_TRUE(db->SetDeviceName(text, text + "!"));
        EXPECT_EQ(db->GetUidByName(text + "!"), text);

        ASSERT_TRUE(db->ClearUserInfo());
        ASSERT_TRUE(db->SaveUserInfo(text, "secret", text, 1, 1));
        // The second save must find the row by the same odd userName; autoLogin 0 proves the
        // update path ran.
        ASSERT_TRUE(db->SaveUserInfo(text, "secret", text, 1, 0));  // the update path finds it again
        std::string name;
        int autoLogin = -1;
        db->ReadUserInfo(&name, nullptr, nullptr, &autoLogin);
        EXPECT_EQ(name, text);
        EXPECT_EQ(autoLogin, 0);
        EXPECT_EQ(one("SELECT userSavePwd FROM userInfo"), text);

        ASSERT_TRUE(db->SaveAppSetting(1, 5, 0, text, text + "/v"));
        EXPECT_EQ(db->GetSavePicPath(), text);
        EXPECT_EQ(db->GetSaveVideoPath(), text + "/v");

        // 0x330 and the values here are arbitrary. The row is added and deleted by the same uid
        // and type.
        ASSERT_TRUE(db->AddIOSendInfo(text, 0x330, 100, 8, 1));
        ASSERT_TRUE(db->DeleteIOSendInfo(text, 0x330));
        EXPECT_EQ(one("SELECT count(*) FROM IOSendInfo"), "0");
    }
    EXPECT_EQ(one("SELECT count(*) FROM deviceInfo"), std::to_string(texts.size()));
    // The query doubles each quote, SQL's own escaping, to find the first text by uid and show it
    // was stored verbatim.
    EXPECT_EQ(one("SELECT pwdOld FROM deviceInfo WHERE uid = 'O''Brien''s porch'"), "O'Brien's porch");
}

TEST_F(CameraDBTest, ScrambledPasswordsAreStoredAsTheScrambledTextItself) {
    // Passwords whose scrambled text contains quotes must come back whole.
    for (const char* password : {"it's", "''''", "a'b'c'd'e'f'g"}) {
        ASSERT_TRUE(db->SaveUserInfo("u", password, "", 1, 1));
        ASSERT_TRUE(db->SaveDeviceInfo("UID", "n", password, "52063714", "u", 1, 1, 0));
        std::string read;
        db->ReadUserInfo(nullptr, &read, nullptr, nullptr);
        EXPECT_EQ(read, password);
        EXPECT_EQ(DecodeStoredPassword(one("SELECT pwdNew FROM deviceInfo")), password);
        // A leading '#' marks the scrambled form.
        EXPECT_EQ(one("SELECT substr(userPassword,1,1) FROM userInfo"), "#");
    }
}

TEST_F(CameraDBTest, EmptyAppSettingGivesTheDefaults) {
    // With no appSetting row, the getters return 1, 5, 0, empty, empty and 4.
    EXPECT_EQ(db->GetAutoHideTool(), 1);
    EXPECT_EQ(db->GetAutoHideToolTime(), 5);
    EXPECT_EQ(db->GetAutoRecordVideo(), 0);
    EXPECT_EQ(db->GetSavePicPath(), "");
    EXPECT_EQ(db->GetSaveVideoPath(), "");
    EXPECT_EQ(db->GetVideoWndMode(), 4);
    // SetVideoWndMode only updates an existing row, so it returns true and the mode stays 4.
    EXPECT_TRUE(db->SetVideoWndMode(9));  // no row yet: nothing to update
    EXPECT_EQ(db->GetVideoWndMode(), 4);
}

TEST_F(CameraDBTest, SaveAppSettingInsertsOnceThenUpdates) {
    ASSERT_TRUE(db->SaveAppSetting(0, 30, 1, "/p", "/v"));
    ASSERT_TRUE(db->SetVideoWndMode(16));
    ASSERT_TRUE(db->SaveAppSetting(1, 60, 0, "/p2", "/v2"));
    EXPECT_EQ(one("SELECT count(*) FROM appSetting"), "1");
    EXPECT_EQ(db->GetAutoHideTool(), 1);
    EXPECT_EQ(db->GetAutoHideToolTime(), 60);
    EXPECT_EQ(db->GetAutoRecordVideo(), 0);
    EXPECT_EQ(db->GetSavePicPath(), "/p2");
    EXPECT_EQ(db->GetSaveVideoPath(), "/v2");
    // The layout set by SetVideoWndMode(16) survives the second SaveAppSetting, since that write
    // leaves the column alone.
    EXPECT_EQ(db->GetVideoWndMode(), 16);  // the layout is not part of the settings row write

    // ClearAppSetting removes the row, so the getters fall back to their defaults.
    ASSERT_TRUE(db->ClearAppSetting());
    EXPECT_EQ(db->GetAutoHideToolTime(), 5);
}

// Handler outputs collected by the sweep tests.
struct Expired {
    void* context;
    std::string uid;
    int type;
    int64_t pObj;
    // A defaulted operator== lets the whole list of handler calls be compared in one expectation.
    bool operator==(const Expired&) const = default;
};

TEST_F(CameraDBTest, SweepExpiresAtExactlyTimePlusTimeout) {
    // 2^33 seconds needs more than 32 bits, as does a pObj of 0x7fffffff + 5.
    constexpr int64_t kPast2038 = int64_t{1} << 33;
    struct Case {
        const char* what;
        int64_t time;
        int timeout;
        int64_t now;
        bool expired;
    };
    // A row expires when now >= time + timeout. For example, 1000 + 8 is due at 1008 but not at
    // 1007, and a zero timeout is due at time itself.
    const Case cases[] = {
        {"one second early", 1000, 8, 1007, false},
        {"exactly due", 1000, 8, 1008, true},
        {"overdue", 1000, 8, 5000, true},
        {"zero timeout", 1000, 0, 1000, true},
        {"long wait not yet", 1000, 10000, 10999, false},
        {"past 2038, early", kPast2038, 8, kPast2038 + 7, false},
        {"past 2038, due", kPast2038, 8, kPast2038 + 8, true},
    };
    int marker = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db->ClearIOSendInfo());
        ASSERT_TRUE(db->AddIOSendInfo("UID", 0x330, c.time, c.timeout, int64_t{0x7fffffff} + 5));
        std::vector<Expired> seen;
        // The handler must receive the marker address unchanged as its context, together with the
        // row's uid, type and full 64-bit pObj.
        const int handed = db->SweepIOSendInfo(c.now, &marker, [&](void* ctx, const std::string& uid, int type, int64_t pObj) {
            seen.push_back({ctx, uid, type, pObj});
        });
        EXPECT_EQ(handed, c.expired ? 1 : 0);
        if (c.expired) {
            EXPECT_EQ(seen, (std::vector<Expired>{{&marker, "UID", 0x330, int64_t{0x7fffffff} + 5}}));
            // Expired rows are deleted as they are handed over; rows not yet due stay.
            EXPECT_EQ(one("SELECT count(*) FROM IOSendInfo"), "0");
        } else {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(one("SELECT count(*) FROM IOSendInfo"), "1");
        }
    }
}

TEST_F(CameraDBTest, SweepHandsOnlyExpiredRowsInTableOrderAndHandlerMayCallBack) {
    // Due times: A at 108, B at 10100, C at 98. At 200, A and C are due and B is not.
    ASSERT_TRUE(db->AddIOSendInfo("A", 1, 100, 8, 11));
    ASSERT_TRUE(db->AddIOSendInfo("B", 2, 100, 10000, 22));
    ASSERT_TRUE(db->AddIOSendInfo("C", 3, 90, 8, 33));
    std::vector<std::string> order;
    // The handler re-enters the same CCameraDB. That would hang if the sweep held a lock that is
    // not reentrant while calling it.
    db->SweepIOSendInfo(200, nullptr, [&](void*, const std::string& uid, int, int64_t) {
        order.push_back(uid);
        // A handler that touches the store again must not deadlock.
        db->DeleteIOSendInfo("nothing", 0);
    });
    // Handing follows table order, A before C, not due order, even though C was due earlier.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(one("SELECT group_concat(uid) FROM IOSendInfo"), "B");
}

TEST_F(CameraDBTest, PendingEntriesKeepFirstOfSameKeyAndStoreFullTime) {
    // 2^32 + 123 only survives intact if time is stored in 64 bits.
    const int64_t time = (int64_t{1} << 32) + 123;
    ASSERT_TRUE(db->AddIOSendInfo("UID", 0x330, time, 8, 1));
    // The same uid and type cannot be added twice: the call fails and the first row's time,
    // timeout and pObj remain.
    EXPECT_FALSE(db->AddIOSendInfo("UID", 0x330, time + 50, 99, 2));
    ASSERT_TRUE(db->AddIOSendInfo("UID", 0x842, time, 8, 1));
    // 816 is 0x330 in decimal.
    EXPECT_EQ(ReadRows(dbFile(), "SELECT time, timeout, pObj FROM IOSendInfo WHERE type = 816"),
              (std::vector<std::vector<std::string>>{{std::to_string(time), "8", "1"}}));
}

TEST_F(CameraDBTest, DeleteIOSendInfoByTypeOrWholeCamera) {
    for (const char* uid : {"A", "B"})
        for (int type : {1, 2}) ASSERT_TRUE(db->AddIOSendInfo(uid, type, 0, 8, 0));
    // A nonzero type removes just that entry, and type 0 removes every entry for the uid.
    ASSERT_TRUE(db->DeleteIOSendInfo("A", 2));
    EXPECT_EQ(one("SELECT group_concat(uid || type) FROM IOSendInfo"), "A1,B1,B2");
    ASSERT_TRUE(db->DeleteIOSendInfo("B", 0));
    EXPECT_EQ(one("SELECT group_concat(uid || type) FROM IOSendInfo"), "A1");
    ASSERT_TRUE(db->ClearIOSendInfo());
    EXPECT_EQ(one("SELECT count(*) FROM IOSendInfo"), "0");
}

TEST_F(CameraDBTest, OperationsAfterCloseFailQuietlyWithDefaults) {
    ASSERT_TRUE(db->SaveAppSetting(0, 30, 1, "/p", "/v"));
    // Writes after Close return false; getters, HasColumn and the sweep return their defaults
    // without touching a file. The sweep returns 0 even with a null handler.
    db->Close();
    EXPECT_FALSE(db->SaveDeviceInfo("U", "n", "p", "o", "u", 1, 1, 0));
    EXPECT_FALSE(db->AddIOSendInfo("U", 1, 0, 8, 0));
    EXPECT_EQ(db->GetAutoHideToolTime(), 5);
    EXPECT_EQ(db->GetSavePicPath(), "");
    EXPECT_EQ(db->GetVideoWndIndex("U"), -1);
    EXPECT_FALSE(db->HasColumn("IOSendInfo", "pObj"));
    EXPECT_EQ(db->SweepIOSendInfo(1 << 30, nullptr, nullptr), 0);
    db->Close();  // a second close is harmless
}

// Ravik's own options live in a table of their own, made by the first write:
// a file that never had one reads the defaults, and the five tables earlier
// releases made stay as they were.
TEST_F(CameraDBTest, OptionsGetATableOfTheirOwnAtTheFirstWrite) {
    const std::string tables = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'";
    // Reading an option before any write returns the caller's default and adds no table.
    EXPECT_EQ(db->GetOption("autoQuality", 7), 7);
    EXPECT_EQ(one(tables), "5");
    EXPECT_TRUE(db->SetOption("autoQuality", 0));
    // Writing the same key twice keeps one row, so two keys give a count of 2.
    EXPECT_TRUE(db->SetOption("autoQuality", 1));
    EXPECT_TRUE(db->SetOption("other", -3));
    EXPECT_EQ(one(tables), "6");
    EXPECT_EQ(db->GetOption("autoQuality", 7), 1);
    EXPECT_EQ(db->GetOption("other", 7), -3);
    EXPECT_EQ(db->GetOption("missing", 7), 7);
    EXPECT_EQ(one("SELECT count(*) FROM ravikOption"), "2");
    db.reset();
    // After a reopen, the value written earlier is read from the option table.
    db = std::make_unique<CCameraDB>(dbFile());
    EXPECT_EQ(db->GetOption("autoQuality", 7), 1);
}

}  // namespace
