#include <gtest/gtest.h>

#include "liveview/GridLayout.h"

namespace {

TEST(GridLayoutTest, SixPanesOn302ShareTheRemainderAndMakeOneBigCell) {
  GridCells cells;
  ASSERT_TRUE(ComputeGridLayout(6, 302, 302, cells));
  const std::vector<PaneRect> expected = {
      {0, 0, 202, 202},                                      // the big pane over 2 x 2 cells
      {203, 0, 302, 101},   {203, 102, 302, 202},            // right column, top and middle
      {0, 203, 101, 302},   {102, 203, 202, 302}, {203, 203, 302, 302},  // bottom row
  };
  EXPECT_EQ(cells.panes, expected);
  EXPECT_EQ(cells.sideButtonPane, 0);
}

TEST(GridLayoutTest, RemainderPixelGoesToEachLowColumnOnItsOwn) {
  // W = 100 with three columns: the ends do not accumulate the extra pixel.
  GridCells cells;
  ASSERT_TRUE(ComputeGridLayout(9, 100, 100, cells));
  ASSERT_EQ(cells.panes.size(), 9u);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(cells.panes[row * 3 + 0].left, 0);
    EXPECT_EQ(cells.panes[row * 3 + 0].right, 33);
    EXPECT_EQ(cells.panes[row * 3 + 1].left, 34);
    EXPECT_EQ(cells.panes[row * 3 + 1].right, 65);
    EXPECT_EQ(cells.panes[row * 3 + 2].left, 66);
    EXPECT_EQ(cells.panes[row * 3 + 2].right, 98);
  }
  EXPECT_EQ(cells.panes[3].top, 34);  // rows follow the same rule
  EXPECT_EQ(cells.sideButtonPane, 3);
}

TEST(GridLayoutTest, EveryLayoutKeepsPanesApartAndInsideTheGrid) {
  struct Case {
    int layout;
    int panes;
    int sidePane;
  };
  const Case cases[] = {{1, 1, 0}, {4, 4, 0}, {6, 6, 0}, {9, 9, 3}, {16, 16, 4}};
  const int sizes[][2] = {{1920, 1080}, {1023, 767}, {302, 302}, {5, 3}};
  for (const auto& c : cases) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << "layout " << c.layout << " on " << size[0] << "x" << size[1]);
      GridCells cells;
      ASSERT_TRUE(ComputeGridLayout(c.layout, size[0], size[1], cells));
      ASSERT_EQ(static_cast<int>(cells.panes.size()), c.panes);
      EXPECT_EQ(cells.sideButtonPane, c.sidePane);
      for (std::size_t i = 0; i < cells.panes.size(); ++i) {
        const PaneRect& a = cells.panes[i];
        // A grid too small for its cells leaves some panes empty (and so
        // out of sight); only the panes that show must fit.
        if (a.IsEmpty()) continue;
        EXPECT_GE(a.left, 0);
        EXPECT_GE(a.top, 0);
        EXPECT_LE(a.right, size[0]);
        EXPECT_LE(a.bottom, size[1]);
        for (std::size_t j = i + 1; j < cells.panes.size(); ++j) {
          const PaneRect& b = cells.panes[j];
          if (b.IsEmpty()) continue;
          // At least the one-pixel gap between any two panes.
          const bool apart = a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
          EXPECT_TRUE(apart) << "panes " << i << " and " << j << " touch";
        }
      }
    }
  }
}

TEST(GridLayoutTest, FullScreenSixteenHasOnePixelGaps) {
  GridCells cells;
  ASSERT_TRUE(ComputeGridLayout(16, 1920, 1080, cells));
  // cw = (1920 - 3) / 4 = 479, no remainder; ch = 1077 / 4 = 269, remainder 0.
  EXPECT_EQ(cells.panes[0], (PaneRect{0, 0, 479, 269}));
  EXPECT_EQ(cells.panes[1], (PaneRect{480, 0, 959, 269}));
  EXPECT_EQ(cells.panes[5], (PaneRect{480, 270, 959, 539}));
  EXPECT_EQ(cells.panes[15], (PaneRect{1440, 810, 1919, 1079}));
}

TEST(GridLayoutTest, UnknownCountChangesNothing) {
  GridCells cells;
  cells.sideButtonPane = 7;
  for (int layout : {0, 2, 5, 8, 25, -4}) {
    EXPECT_FALSE(ComputeGridLayout(layout, 800, 600, cells)) << layout;
    EXPECT_TRUE(cells.panes.empty());
    EXPECT_EQ(cells.sideButtonPane, 7);
  }
}

}  // namespace
