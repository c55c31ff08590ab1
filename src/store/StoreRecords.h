#pragma once
// Plain records that Camera.db rows are read into and written from.  They
// hold copies; the process-wide values live with the application object.
#include <string>

// The fixed row id 0 of sysConfigInfo.  Only skinColor is used by the
// windows: red * 65536 + green * 256 + blue (34252 = 0x0085CC).
struct SysConfigInfo {
    std::string name = "Ravik";
    std::string albumName = "RavikAlbum";
    int openSetTimeZone = 0;
    int serverPostType_zh = 110;
    int serverPostType_en = 111;
    int skinColor = 34252;
};

// The application settings kept in the appSetting row.  The member defaults
// are what the readers return for a table without a row.
struct AppSettingValues {
    int autoHideTool = 1;
    int autoHideToolTime = 5;  // minutes
    int autoRecordVideo = 0;
    std::string savePicPath;
    std::string saveVideoPath;
};
