#pragma once
// The pane grid's cell arithmetic, free of widgets so that every layout can
// be checked exactly.  Cells are separated by one-pixel gaps; a width or
// height that does not divide evenly gives one extra pixel to each column
// (row) whose index is below the remainder, each on its own (the ends do not
// accumulate), which is why the last column may stop short of the edge: the
// view paints whatever the panes leave uncovered.
#include <vector>

#include "liveview/PaneRect.h"

inline constexpr int kPaneCount = 32;

// 1 for 1, 2 for 4, 3 for 6 and 9, 4 for 16; 0 for any other pane count.
int GridSizeForLayout(int layoutCount);
bool IsKnownLayout(int layoutCount);

struct GridCells {
  std::vector<PaneRect> panes;  // one per pane of the layout, in pane order
  int sideButtonPane = -1;      // the pane the view's side buttons lie over
};

// Returns false and leaves `out` untouched for an unknown layout count.
bool ComputeGridLayout(int layoutCount, int width, int height, GridCells& out);

// End (exclusive) of column or row `i` of a grid of `b` cells over `extent` pixels.
int CellEnd(int extent, int b, int i);
