#pragma once
// Control ids, string ids and file names of the home panel.  The ids are the
// numbers the rest of the program and the artwork already use.

namespace home {

// Device manager panel (function page).
enum FunctionButton : int {
  kPane1Button = 1024,
  kPane4Button = 1025,
  kPane6Button = 1026,
  kPane9Button = 1027,
  kPane16Button = 1028,
  kSettingsButton = 1034,
  kCaptureButton = 1035,
  kRecordStartButton = 1037,
  kRecordStopButton = 1038,
  kPictureFolderButton = 1039,
  kVideoFolderButton = 1040,
  kOpenAllButton = 1041,
  kCloseAllButton = 1042,
  kAddCameraButton = 1045,  // a camera on the local network
};

// Device page.
enum DeviceButton : int {
  kMoveUpButton = 1114,
  kMoveLeftButton = 1119,
  kRefreshButton = 1120,
  kMoveRightButton = 1121,
  kMoveDownButton = 1122,
};

// User page.
constexpr int kCheckUpdateLink = 1156;
constexpr int kSignOutLink = 1147;

// Panel children.
constexpr int kTabBarId = 1004;
constexpr int kDevicePageId = 1030;
constexpr int kFunctionPageId = 1032;
constexpr int kUserPageId = 1033;
constexpr int kRefreshAnimationId = 1144;
constexpr int kMovePadId = 1154;
constexpr int kHomeToolTabId = 1113;

}  // namespace home
