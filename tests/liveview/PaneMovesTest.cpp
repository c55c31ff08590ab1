/*
 * Checks MoveTarget, which takes a layout's pane count, a selected pane and a direction and gives
 * the pane to move to, against a hand-written table for each layout. It also checks that a
 * selection, direction or layout count outside what it knows gives -1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "liveview/PaneMoves.h"

namespace {

// For each layout, the target of every pane in each direction (-1: no move).
struct MoveCase {
  int layout;
  // Each vector is indexed by pane number and so holds exactly layout entries; in layout 9, pane 4
  // moves up to 1, left to 3, down to 7 and right to 5.
  std::vector<int> up, left, down, right;
};

const MoveCase kCases[] = {
    {1, {-1}, {-1}, {-1}, {-1}},
    {4, {-1, -1, 0, 1}, {-1, 0, -1, 2}, {2, 3, -1, -1}, {1, -1, 3, -1}},
    {6, {-1, -1, 1, 0, 0, 2}, {-1, 0, 0, -1, 3, 4}, {3, 2, 5, -1, -1, -1}, {1, -1, -1, 4, 5, -1}},
    {9,
     {-1, -1, -1, 0, 1, 2, 3, 4, 5},
     {-1, 0, 1, -1, 3, 4, -1, 6, 7},
     {3, 4, 5, 6, 7, 8, -1, -1, -1},
     {1, 2, -1, 4, 5, -1, 7, 8, -1}},
    {16,
     {-1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
     {-1, 0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14},
     {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1},
     {1, 2, 3, -1, 5, 6, 7, -1, 9, 10, 11, -1, 13, 14, 15, -1}},
};

TEST(PaneMovesTest, EveryPaneOfEveryLayoutMovesByItsTable) {
  for (const auto& c : kCases) {
    // This order makes direction codes 0 to 3 mean up, left, down and right when passed to
    // MoveTarget.
    const std::vector<int>* byDirection[] = {&c.up, &c.left, &c.down, &c.right};
    for (int direction = 0; direction < 4; ++direction) {
      for (int s = 0; s < c.layout; ++s) {
        EXPECT_EQ(MoveTarget(c.layout, s, direction), (*byDirection[direction])[s])
            << "layout " << c.layout << " pane " << s << " direction " << direction;
      }
    }
  }
}

TEST(PaneMovesTest, OutOfRangeRequestsHaveNoTarget) {
  EXPECT_EQ(MoveTarget(4, 4, 0), -1);   // selection outside the layout
  EXPECT_EQ(MoveTarget(4, -1, 3), -1);
  EXPECT_EQ(MoveTarget(4, 0, 7), -1);   // unknown direction
  EXPECT_EQ(MoveTarget(6, 0, -1), -1);
  EXPECT_EQ(MoveTarget(5, 0, 3), -1);   // unknown layout
}

}  // namespace
