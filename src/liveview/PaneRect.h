#pragma once
// A pane's place in grid coordinates, kept in the grid's own convention:
// left/top inclusive, right/bottom exclusive, so that a cell that "ends at
// 101" covers x 0..100 and the next one starts after the one-pixel gap.
#include <QRect>

struct PaneRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
  friend bool operator==(const PaneRect&, const PaneRect&) = default;
};
