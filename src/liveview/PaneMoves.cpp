#include "liveview/PaneMoves.h"

#include "liveview/GridLayout.h"

namespace {
// The six-pane grid is not square: its big pane 0 touches panes 1 and 3 and
// both of 3 and 4 lie below it, so it has a table of its own.
struct SixPaneMove {
  int from;
  int to;
};
constexpr SixPaneMove kSixUp[] = {{2, 1}, {5, 2}, {3, 0}, {4, 0}};
constexpr SixPaneMove kSixLeft[] = {{1, 0}, {2, 0}, {4, 3}, {5, 4}};
constexpr SixPaneMove kSixDown[] = {{0, 3}, {1, 2}, {2, 5}};
constexpr SixPaneMove kSixRight[] = {{0, 1}, {3, 4}, {4, 5}};

template <std::size_t N>
int Lookup(const SixPaneMove (&table)[N], int from) {
  for (const auto& move : table)
    if (move.from == from) return move.to;
  return -1;
}
}  // namespace

int MoveTarget(int layoutCount, int s, int direction) {
  const int b = GridSizeForLayout(layoutCount);
  if (b == 0 || s < 0 || s >= layoutCount) return -1;
  if (layoutCount == 6) {
    switch (static_cast<MoveDirection>(direction)) {
      case MoveDirection::Up: return Lookup(kSixUp, s);
      case MoveDirection::Left: return Lookup(kSixLeft, s);
      case MoveDirection::Down: return Lookup(kSixDown, s);
      case MoveDirection::Right: return Lookup(kSixRight, s);
    }
    return -1;
  }
  switch (static_cast<MoveDirection>(direction)) {
    case MoveDirection::Up: return s >= b ? s - b : -1;
    case MoveDirection::Left: return s % b != 0 ? s - 1 : -1;
    case MoveDirection::Down: return s / b != b - 1 ? s + b : -1;
    case MoveDirection::Right: return (s + 1) % b != 0 ? s + 1 : -1;
  }
  return -1;
}
