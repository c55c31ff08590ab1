#pragma once
// Where the device manager panel puts its parts, as plain arithmetic so that
// tests (and the end-to-end test, which clicks the real window) use the same
// numbers as the panel.  Pure; any thread.
#include <QRect>

namespace home {

constexpr int kTabBarHeight = 50;
constexpr int kPageHeight = 250;
constexpr int kPagesFromBottom = 299;  // the pages start 299 pixels above the bottom
constexpr int kTreeFromBottom = 301;   // the tree ends (and the line lies) 301 above it
constexpr int kFunctionButtonSize = 50;
constexpr int kMovePadSize = 204;

struct PanelAreas {
  QRect tree;
  int lineY = 0;
  QRect pages;
  QRect tabBar;
};
// W × H is the panel's client size.
PanelAreas ComputePanelAreas(int width, int height);

// A function-page button's rectangle in page coordinates for a page of the
// given width; empty for an id that is not on the function page.
QRect FunctionButtonRect(int id, int pageWidth);

}  // namespace home
