#include "liveview/GridLayout.h"

#include <algorithm>
#include <utility>

int GridSizeForLayout(int layoutCount) {
  switch (layoutCount) {
    case 1: return 1;
    case 4: return 2;
    case 6:
    case 9: return 3;
    case 16: return 4;
    default: return 0;
  }
}

bool IsKnownLayout(int layoutCount) { return GridSizeForLayout(layoutCount) != 0; }

namespace {
// One axis of the grid: cell size and remainder fixed for the whole layout.
struct Axis {
  int cell;
  int remainder;
  int End(int i) const { return cell * (i + 1) + i + (i < remainder ? 1 : 0); }
  int Start(int i) const { return i == 0 ? 0 : End(i - 1) + 1; }
};
}  // namespace

int CellEnd(int extent, int b, int i) {
  extent = std::max(extent, 0);
  return Axis{std::max((extent - b + 1) / b, 0), extent % b}.End(i);
}

bool ComputeGridLayout(int layoutCount, int width, int height, GridCells& out) {
  const int b = GridSizeForLayout(layoutCount);
  if (b == 0) return false;
  width = std::max(width, 0);
  height = std::max(height, 0);
  int cw = (width - b + 1) / b;
  int ch = (height - b + 1) / b;
  // A negative cell in either direction collapses both, so no pane gets a
  // sliver in one direction and nothing in the other.
  if (cw < 0 || ch < 0) cw = ch = 0;
  const Axis columns{cw, width % b};
  const Axis rows{ch, height % b};

  GridCells cells;
  for (int row = 0; row < b; ++row) {
    for (int column = 0; column < b; ++column) {
      if (layoutCount == 6 && row < 2 && column < 2) {
        // The top-left 2 x 2 cells are one big pane 0; the other three give none.
        if (row == 0 && column == 0) cells.panes.push_back({0, 0, columns.End(1), rows.End(1)});
        continue;
      }
      cells.panes.push_back({columns.Start(column), rows.Start(row), columns.End(column), rows.End(row)});
    }
  }
  switch (layoutCount) {
    case 9: cells.sideButtonPane = 3; break;
    case 16: cells.sideButtonPane = 4; break;
    default: cells.sideButtonPane = 0; break;
  }
  out = std::move(cells);
  return true;
}
