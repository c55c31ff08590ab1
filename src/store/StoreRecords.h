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

// A camera on the local network: its deviceInfo row (isLocal 1, userName the
// account it belongs to, the password kept as the cloud cameras' are) and
// its localCameraUrl row.
struct LocalCameraRecord {
    std::string uid;        // made by the client ("lan-..."), never shown
    std::string name;
    std::string password;   // plain text in memory only
    std::string userName;   // the Ravik account
    std::string mainUrl;    // rtsp://host[:port]/path, no user information
    std::string secondUrl;  // empty when there is none
    std::string user;       // the camera's user name, may be empty
    std::string deviceUrl;  // an ONVIF camera's device service (http://...), "" for plain RTSP
};
