#pragma once
// Where the selected pane's camera goes when the home panel's arrow buttons
// move it.  Pure table logic; the worker applies the result.

enum class MoveDirection { Up = 0, Left = 1, Down = 2, Right = 3 };

// The target pane of moving pane `selected` in the layout of `layoutCount`
// panes, or -1 when the move has no target (edge of the grid, unknown
// layout or direction, selection outside the layout).
int MoveTarget(int layoutCount, int selected, int direction);
