/*
 * Holds the creation texts of the five tables, the array CreateSchema runs in order, and the
 * select and insert pair that seeds sysConfigInfo. Each CREATE uses IF NOT EXISTS, so a file that
 * already has the table keeps its columns and rows. The seed row is inserted only when the select
 * finds none.
 */
#pragma once
// The statements that build Camera.db.  SQLite keeps each CREATE text in
// sqlite_master exactly as written, and files made by earlier releases carry
// these very texts, so they must not be reformatted (tabs included).

namespace camera_db_schema {

// These column defaults equal the values that kInsertDefaultSysConfig binds.
inline constexpr const char* kCreateSysConfigInfo =
    "CREATE TABLE IF NOT EXISTS sysConfigInfo(\t\t\tid INTEGER PRIMARY KEY NOT NULL,\t\t\tname TEXT NOT NULL,"
    "\t\t\talbumName TEXT,\t\t\topenSetTimeZone INTEGER DEFAULT 0,\t\t\tserverPostType_zh INTEGER DEFAULT 110,"
    "\t\t\tserverPostType_en INTEGER DEFAULT 111,\t\t\tskinColor INTEGER DEFAULT 34252\t\t)";

// The defaults 1, 5, 0 and 4 match the getters' fallbacks, so the same values are read with or
// without a row.
inline constexpr const char* kCreateAppSetting =
    "CREATE TABLE IF NOT EXISTS appSetting(\t\t\tid INTEGER PRIMARY KEY AUTOINCREMENT,"
    "\t\t\tautoHideTool INTEGER DEFAULT 1,\t\t\tautoHideToolTime INTEGER DEFAULT 5,"
    "\t\t\tautoRecordVideo INTEGER DEFAULT 0,\t\t\tsavePicPath TEXT,\t\t\tsaveVideoPath TEXT,"
    "\t\t\tvideoWndMode INTEGER DEFAULT 4\t\t)";

inline constexpr const char* kCreateUserInfo =
    "CREATE TABLE IF NOT EXISTS userInfo(\t\t\tid INTEGER PRIMARY KEY AUTOINCREMENT,\t\t\tuserName TEXT,"
    "\t\t\tuserPassword TEXT,\t\t\tuserSavePwd TEXT,\t\t\tsavePwdFlag INTEGER DEFAULT 1,"
    "\t\t\tautoLogin INTEGER DEFAULT 1,\t\t\tcreateTime TIMESTAMP DEFAULT (datetime('now','localtime')),"
    "\t\t\tauthority INTEGER DEFAULT 0\t\t)";

// isLocal defaults to 1, which makes an insert that omits it a local camera; SaveDeviceInfo always
// binds it.
inline constexpr const char* kCreateDeviceInfo =
    "CREATE TABLE IF NOT EXISTS deviceInfo(\t\t\tuid TEXT PRIMARY KEY NOT NULL,\t\t\tname TEXT NOT NULL,"
    "\t\t\tpwdNew TEXT,\t\t\tpwdOld TEXT,\t\t\tversion INTEGER DEFAULT 0,\t\t\tuserName TEXT NOT NULL,"
    "\t\t\tisShare INTEGER DEFAULT 0,\t\t\ttype INTEGER DEFAULT 0,\t\t\tisLocal INTEGER DEFAULT 1,"
    "\t\t\tvideoWndIndex INTEGER DEFAULT -1,\t\t\tupdateTime TIMESTAMP DEFAULT (datetime('now','localtime'))\t\t)";

// The composite key (uid, type) makes a second AddIOSendInfo for the same pair fail with
// SQLITE_CONSTRAINT.
inline constexpr const char* kCreateIOSendInfo =
    "CREATE TABLE IF NOT EXISTS IOSendInfo(\t\t\tuid TEXT,\t\t\ttype INTEGER,\t\t\ttime INTEGER DEFAULT 0,"
    "\t\t\ttimeout INTEGER DEFAULT 0,\t\t\tpObj INTEGER DEFAULT 0,\t\t\tPRIMARY KEY (uid,type)\t\t)";

// In creation order.
inline constexpr const char* kCreateTables[] = {kCreateSysConfigInfo, kCreateAppSetting, kCreateUserInfo,
                                                kCreateDeviceInfo, kCreateIOSendInfo};

// The text '0' compared with the INTEGER column is converted by column affinity, so it matches id
// 0.
inline constexpr const char* kSelectDefaultSysConfig = "SELECT * FROM sysConfigInfo WHERE id = '0'";
// The quoted numbers are stored as integers through column affinity.
inline constexpr const char* kInsertDefaultSysConfig =
    "INSERT INTO sysConfigInfo(id,name,albumName,openSetTimeZone,serverPostType_zh,serverPostType_en,skinColor)"
    "\t\t\t\t\t\t\tVALUES('0','Ravik','RavikAlbum','0','110','111','34252')";

}  // namespace camera_db_schema
