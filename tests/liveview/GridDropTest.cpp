// Drag and drop on the grid: what a drop carries and what the worker makes
// of it, on the fake grid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QMimeData>
#include <memory>

#include "FakeGrid.h"
#include "liveview/PaneDrop.h"

namespace {

// Inherits FakeGridWorker, so each test uses Post, Show and grid directly, with three fresh
// cameras.
class GridDropTest : public testing::Test, protected FakeGridWorker {
 protected:
  // wParam is the target pane and lParam is the camera's address.
  void Drop(FakeCamera& camera, int pane) { Post(WM_GRID_DROP_CAMERA, pane, camera); }
  FakeCamera a, b, c;
};

TEST_F(GridDropTest, ACameraFromTheListOpensInTheDroppedOnPaneAndClosesWhatWasThere) {
  Show(b, 2);
  Drop(a, 2);
  EXPECT_EQ(grid.panes[2], Cam(a));
  EXPECT_EQ(a.videoWndIndex, 2);
  EXPECT_EQ(a.storedIndex, 2);
  EXPECT_EQ(grid.selected, 2);
  // The replaced camera is closed as by its close button.
  EXPECT_FALSE(b.inPane);
  EXPECT_EQ(b.storedIndex, -1);
  EXPECT_TRUE(b.treeClosed);
  // The detach comes before the attach, so the old camera is closed before the new one takes its
  // slot.
  EXPECT_EQ(grid.calls, (std::vector<std::string>{"detach 2", "attach 2"}));

  // On an empty pane nothing closes.
  grid.calls.clear();
  Drop(c, 3);
  EXPECT_EQ(grid.panes[3], Cam(c));
  EXPECT_EQ(c.storedIndex, 3);
  EXPECT_EQ(grid.calls, (std::vector<std::string>{"attach 3"}));
}

// a's old pane 0 receives b. Both attaches carry keep and no detach happens, so neither camera
// loses its flags.
TEST_F(GridDropTest, ACameraAlreadyShownMovesWithItsConnection) {
  Show(a, 0);
  Show(b, 3);
  Drop(a, 3);
  EXPECT_EQ(grid.panes[3], Cam(a));
  EXPECT_EQ(grid.panes[0], Cam(b));
  EXPECT_EQ(a.storedIndex, 3);
  EXPECT_EQ(b.storedIndex, 0);
  EXPECT_TRUE(b.inPane) << "the other camera is moved, not closed";
  EXPECT_EQ(grid.calls, (std::vector<std::string>{"attach 3 keep", "attach 0 keep"}));
  EXPECT_EQ(grid.selected, 3);
}

TEST_F(GridDropTest, SwappingTwoPanesSwapsTheirCamerasAndStoredIndexes) {
  Show(a, 1);
  Show(b, 2);
  // For a swap lParam is a pane index, not a camera address.
  Post(WM_GRID_SWAP_PANES, 2, 1);  // pane 1 dropped on pane 2
  EXPECT_EQ(grid.panes[2], Cam(a));
  EXPECT_EQ(grid.panes[1], Cam(b));
  EXPECT_EQ(a.videoWndIndex, 2);
  EXPECT_EQ(b.videoWndIndex, 1);
  EXPECT_EQ(a.storedIndex, 2);
  EXPECT_EQ(b.storedIndex, 1);
  EXPECT_EQ(grid.selected, 2);

  // Onto an empty pane the camera just moves.
  Post(WM_GRID_SWAP_PANES, 0, 2);
  EXPECT_EQ(grid.panes[0], Cam(a));
  EXPECT_EQ(grid.panes[2], nullptr);
  EXPECT_EQ(a.storedIndex, 0);
}

TEST_F(GridDropTest, DropsThatHaveNoPlaceChangeNothing) {
  Show(a, 0);
  Show(b, 1);
  // All three start at -2, so the sum is -6. Any stored value, even -1, raises it, for example to
  // -5.
  a.storedIndex = b.storedIndex = c.storedIndex = -2;
  struct Case {
    const char* name;
    unsigned int message;
    int wParam;
    intptr_t lParam;
  } cases[] = {
      {"camera on a pane outside the layout", WM_GRID_DROP_CAMERA, 5, reinterpret_cast<intptr_t>(Cam(c))},
      {"camera on a pane index out of range", WM_GRID_DROP_CAMERA, 40, reinterpret_cast<intptr_t>(Cam(c))},
      {"pane on itself", WM_GRID_SWAP_PANES, 1, 1},
      {"pane outside the layout", WM_GRID_SWAP_PANES, 0, 7},
      {"onto a pane outside the layout", WM_GRID_SWAP_PANES, 9, 0},
      {"two empty panes", WM_GRID_SWAP_PANES, 2, 3},
  };
  // Nothing is reset between cases, so each case also confirms that no earlier case left a change
  // behind.
  for (const Case& t : cases) {
    Post(t.message, t.wParam, t.lParam);
    EXPECT_EQ(grid.panes[0], Cam(a)) << t.name;
    EXPECT_EQ(grid.panes[1], Cam(b)) << t.name;
    EXPECT_FALSE(c.inPane) << t.name;
    EXPECT_TRUE(grid.calls.empty()) << t.name;
    EXPECT_EQ(a.storedIndex + b.storedIndex + c.storedIndex, -6) << t.name;
  }
  // A camera removed while its drop waited in the queue is not followed.
  c.removed = true;
  // CameraFromParam now returns nullptr, so pane 2 stays empty.
  Drop(c, 2);
  EXPECT_EQ(grid.panes[2], nullptr);
}

TEST(PaneDropData, OnlyThisProcesssCamerasAndOtherPanesMakeARequest) {
  auto foreign = [](const char* type, const char* payload) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(type), QByteArray(payload));
    return data;
  };
  // Our own pid + 1 gives a payload in the camera format that names another process.
  const QByteArray otherPid = QByteArray::number(static_cast<qint64>(getpid()) + 1);
  std::unique_ptr<QMimeData> camera(NewCameraDragData(77));
  std::unique_ptr<QMimeData> pane(NewPaneDragData(3));
  std::unique_ptr<QMimeData> text = std::make_unique<QMimeData>();
  text->setText(QStringLiteral("77"));
  std::unique_ptr<QMimeData> otherProcess = foreign(kCameraMimeType, (otherPid + ":77").constData());
  std::unique_ptr<QMimeData> garbage = foreign(kPaneMimeType, "x:y:z");

  // The camera drop becomes WM_GRID_DROP_CAMERA with the target pane in wParam and identity 77 in
  // lParam.
  const auto camRequest = DropRequestFor(camera.get(), 5);
  ASSERT_TRUE(camRequest);
  EXPECT_EQ(camRequest->message, WM_GRID_DROP_CAMERA);
  EXPECT_EQ(camRequest->wParam, 5u);
  EXPECT_EQ(camRequest->lParam, 77);
  // Pane 3 dropped on pane 0 gives target 0 in wParam and source 3 in lParam, the same order the
  // swap message uses above.
  const auto paneRequest = DropRequestFor(pane.get(), 0);
  ASSERT_TRUE(paneRequest);
  EXPECT_EQ(paneRequest->message, WM_GRID_SWAP_PANES);
  EXPECT_EQ(paneRequest->wParam, 0u);
  EXPECT_EQ(paneRequest->lParam, 3);

  // Each refusal returns an empty result, so no message reaches the worker.
  EXPECT_FALSE(DropRequestFor(pane.get(), 3)) << "a pane on itself";
  EXPECT_FALSE(DropRequestFor(camera.get(), kPaneCount)) << "no such pane";
  EXPECT_FALSE(DropRequestFor(text.get(), 1)) << "plain text";
  EXPECT_FALSE(DropRequestFor(otherProcess.get(), 1)) << "another process";
  EXPECT_FALSE(DropRequestFor(garbage.get(), 1)) << "damaged payload";
  EXPECT_FALSE(DropRequestFor(nullptr, 1));
}

}  // namespace
