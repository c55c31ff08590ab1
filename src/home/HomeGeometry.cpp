/*
 * Turns the panel's client size into the rectangles of its tree, page area and tab bar. It also
 * places each function-page button on a fixed grid, all by plain arithmetic on the header's
 * constants.
 */
#include "home/HomeGeometry.h"

#include "home/HomeIds.h"

namespace home {

PanelAreas ComputePanelAreas(int width, int height) {
  PanelAreas areas;
  areas.tree = QRect(0, 0, width, height - kTreeFromBottom);
  areas.lineY = height - kTreeFromBottom;
  areas.pages = QRect(0, height - kPagesFromBottom, width, kPageHeight);
  areas.tabBar = QRect(0, height - kTabBarHeight, width, kTabBarHeight);
  return areas;
}

QRect FunctionButtonRect(int id, int pageWidth) {
  // Four columns 15 apart, centred; rows 15 apart from y = 10.
  static constexpr struct {
    int id, row, column;
  } kGrid[] = {
      {kOpenAllButton, 0, 0},   {kCloseAllButton, 0, 1},      {kRecordStartButton, 0, 2},
      {kRecordStopButton, 0, 3}, {kCaptureButton, 1, 0},       {kPictureFolderButton, 1, 1},
      {kVideoFolderButton, 1, 2}, {kSettingsButton, 1, 3},     {kPane1Button, 2, 0},
      {kPane4Button, 2, 1},     {kPane6Button, 2, 2},         {kPane9Button, 2, 3},
      {kPane16Button, 3, 0},    {kAddCameraButton, 3, 1},
  };
  const int s = kFunctionButtonSize;
  // Left margin that centres four buttons and their three 15-pixel gaps: with s = 50 and a
  // 300-wide page, a = (300 - 200 - 45) / 2 = 27, so column 3 starts at 27 + 3 × 65 = 222.
  const int a = (pageWidth - 4 * s - 45) / 2;
  for (const auto& cell : kGrid)
    if (cell.id == id) return QRect(a + cell.column * (s + 15), 10 + cell.row * (s + 15), s, s);
  return {};
}

}  // namespace home
