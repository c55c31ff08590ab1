/*
 * Tests how GridWorkerActions turns grid messages into pane and camera changes, with a FakeGrid
 * standing in for the grid and FakeCamera objects standing in for cameras. The fixture mixes in
 * FakeGridWorker, which provides the grid, Post, Show, Cam and the actions object that most tests
 * drive through Post. The table-driven tests instead build a fresh FakeGrid with its own
 * GridWorkerActions and call Handle directly, so that no case inherits another's panes. Each test
 * checks the outcome on the cameras' flags and on what the fake grid recorded: panes, selection,
 * calls, errors, retries and snapshots.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FakeGrid.h"

namespace {

class GridWorkerActionsTest : public testing::Test, protected FakeGridWorker {
 protected:
  // Cameras shared by the non-table tests, indexed by the pane each one is shown in where the test
  // uses Show.
  FakeCamera cams[17];
};

TEST_F(GridWorkerActionsTest, OpenTakesTheFirstFreePaneOrLeavesTheCameraClosed) {
  struct Case {
    const char* name;
    int layout;
    int busyPanes;       // panes 0 .. busyPanes-1 show a camera
    unsigned int message;
    int wParam;          // action for 0x801, pane index for 0x802
    int expectedPane;    // -1: stays closed
    bool expectTreeClosed;
  };
  // Traces: "reopen into a busy stored pane" has panes 0 and 1 busy, so stored pane 1 is refused
  // and the first free pane, 2, is taken; "outside the layout" asks for pane 12 in a four-pane
  // layout with nothing busy and lands in pane 0.
  const Case cases[] = {
      {"tree open, free pane", 4, 2, WM_GRID_OPEN_CLOSE, ActionOpen, 2, false},
      {"start-all, free pane", 4, 3, WM_GRID_OPEN_CLOSE, ActionOpenKeep, 3, false},
      {"tree open, all busy", 4, 4, WM_GRID_OPEN_CLOSE, ActionOpen, -1, true},
      {"start-all, all busy", 9, 9, WM_GRID_OPEN_CLOSE, ActionOpenKeep, -1, true},
      {"one pane, start-all never replaces", 1, 1, WM_GRID_OPEN_CLOSE, ActionOpenKeep, -1, true},
      {"reopen into its free stored pane", 4, 1, WM_GRID_OPEN_IN_PANE, 3, 3, false},
      {"reopen into a busy stored pane", 4, 2, WM_GRID_OPEN_IN_PANE, 1, 2, false},
      {"reopen with every pane busy", 4, 4, WM_GRID_OPEN_IN_PANE, 1, -1, false},
      {"reopen into a pane outside the layout", 4, 0, WM_GRID_OPEN_IN_PANE, 12, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh grid per case, and a local shown array, keep each case's busy panes and their
    // cameras from leaking into the next case.
    FakeGrid fresh;
    fresh.layout = c.layout;
    FakeCamera shown[16];
    for (int i = 0; i < c.busyPanes; ++i) {
      fresh.panes[i] = Cam(shown[i]);
      // The busy cameras carry their own pane on their fields too, so the pane and the camera
      // agree as they would for a camera that is really shown.
      shown[i].inPane = true;
      shown[i].videoWndIndex = i;
    }
    GridWorkerActions worker(fresh);
    FakeCamera camera;
    // The action or pane index travels in wParam and the camera identity in lParam, the same
    // packing Post uses.
    worker.Handle(c.message, static_cast<uintptr_t>(c.wParam), reinterpret_cast<intptr_t>(Cam(camera)));
    EXPECT_EQ(camera.videoWndIndex, c.expectedPane);
    EXPECT_EQ(camera.treeClosed, c.expectTreeClosed);
    if (c.expectedPane >= 0) {
      EXPECT_EQ(fresh.panes[c.expectedPane], Cam(camera));
      EXPECT_EQ(fresh.selected, c.expectedPane);
    }
    // Whatever the outcome, no case may displace a camera that was already shown.
    for (int i = 0; i < c.busyPanes; ++i) EXPECT_EQ(fresh.panes[i], Cam(shown[i])) << "pane " << i;
  }
}

// Unlike start-all in the table's one-pane case, a tree open in a one-pane layout replaces the
// shown camera, and the evicted camera is left closed with its stored pane cleared.
TEST_F(GridWorkerActionsTest, TreeOpenInTheOnePaneLayoutReplacesTheShownCamera) {
  grid.layout = 1;
  Show(cams[0], 0);
  Post(WM_GRID_OPEN_CLOSE, ActionOpen, cams[1]);
  EXPECT_EQ(grid.panes[0], Cam(cams[1]));
  EXPECT_TRUE(cams[0].treeClosed);
  EXPECT_EQ(cams[0].storedIndex, -1);
  EXPECT_FALSE(cams[0].inPane);
  EXPECT_FALSE(cams[1].treeClosed);
}

TEST_F(GridWorkerActionsTest, OpenIgnoresCamerasThatCannotOrNeedNotOpen) {
  Show(cams[0], 1);
  cams[1].uid.clear();
  Post(WM_GRID_OPEN_CLOSE, ActionOpen, cams[0]);    // already shown
  Post(WM_GRID_OPEN_CLOSE, ActionOpen, cams[1]);    // no uid
  Post(WM_GRID_OPEN_CLOSE, ActionOpen, 0);          // no camera
  Post(WM_GRID_OPEN_CLOSE, 7, cams[2]);             // unknown action
  EXPECT_EQ(cams[0].videoWndIndex, 1);
  EXPECT_FALSE(cams[1].inPane);
  EXPECT_FALSE(cams[2].inPane);
  // Pane 0 stays empty, so none of the four ignored opens fell through to taking the first free
  // pane.
  EXPECT_EQ(grid.panes[0], nullptr);
  EXPECT_TRUE(grid.retried.empty()) << "a tree open of a shown camera is no request to retry it";
}

// "All Camera Start" is the user asking for every camera: one already shown
// but away is tried again now rather than at its next scheduled attempt.
TEST_F(GridWorkerActionsTest, StartAllRetriesTheCamerasAlreadyShown) {
  Show(cams[0], 1);
  Post(WM_GRID_OPEN_CLOSE, ActionOpenKeep, cams[0]);
  Post(WM_GRID_OPEN_CLOSE, ActionOpenKeep, cams[1]);
  // Only cams[0] is retried; cams[1] was not shown, so it goes through the normal open path
  // instead.
  ASSERT_EQ(grid.retried.size(), 1u);
  EXPECT_EQ(grid.retried[0], Cam(cams[0]));
  EXPECT_TRUE(cams[1].inPane) << "a camera not shown yet is opened, not retried";
}

TEST_F(GridWorkerActionsTest, CloseDetachesOnlyThePaneThatShowsTheCamera) {
  Show(cams[0], 2);
  Post(WM_GRID_OPEN_CLOSE, ActionClose, cams[0]);
  EXPECT_EQ(grid.panes[2], nullptr);
  // A close also clears the stored pane and marks the camera closed in the tree, so a later reopen
  // has no stored pane to return to.
  EXPECT_EQ(cams[0].storedIndex, -1);
  EXPECT_TRUE(cams[0].treeClosed);

  // A stale pane index must not close the camera that pane shows now.
  Show(cams[1], 1);
  cams[2].videoWndIndex = 1;
  Post(WM_GRID_OPEN_CLOSE, ActionCloseAll, cams[2]);
  EXPECT_EQ(grid.panes[1], Cam(cams[1]));
  // The stale camera is still treated as closed on its own fields even though the pane it named is
  // left alone.
  EXPECT_EQ(cams[2].storedIndex, -1);
}

TEST_F(GridWorkerActionsTest, RemoveClosesDeletesAndForgetsTheTalkingCamera) {
  Show(cams[0], 0);
  // Making the camera the talker first proves that a remove also clears grid.talking, not only the
  // pane.
  Post(WM_GRID_SPEAK, 1, cams[0]);
  ASSERT_EQ(grid.talking, Cam(cams[0]));
  Post(WM_GRID_OPEN_CLOSE, static_cast<uintptr_t>(ActionRemove), cams[0]);
  EXPECT_TRUE(cams[0].removed);
  EXPECT_EQ(grid.panes[0], nullptr);
  EXPECT_EQ(grid.talking, nullptr);

  // Messages about the removed camera that were still queued are dropped.
  cams[0].storedIndex = -2;
  Post(WM_GRID_OPEN_CLOSE, ActionOpen, cams[0]);
  Post(WM_GRID_OPEN_CLOSE, ActionClose, cams[0]);
  Post(WM_GRID_LISTEN, 1, cams[0]);
  EXPECT_EQ(grid.panes[0], nullptr);
  EXPECT_EQ(cams[0].storedIndex, -2);
  EXPECT_FALSE(cams[0].listening);
}

// Trace: with layout 16, panes 2, 4, 9 and 15 are shown; shrinking to 4 keeps only pane 2, and the
// selection at 9 is moved to 3, the last pane the new layout has.
TEST_F(GridWorkerActionsTest, ShrinkingFromSixteenToFourClosesTheDroppedPanesAndMovesTheSelection) {
  grid.layout = 16;
  grid.selected = 9;
  for (int i : {2, 4, 9, 15}) Show(cams[i], i);
  Post(WM_GRID_LAYOUT, 4, 0);

  EXPECT_EQ(grid.layout, 4);
  EXPECT_EQ(grid.selected, 3);
  EXPECT_EQ(grid.panes[2], Cam(cams[2]));
  EXPECT_FALSE(cams[2].treeClosed);
  for (int i : {4, 9, 15}) {
    EXPECT_EQ(grid.panes[i], nullptr) << i;
    EXPECT_FALSE(cams[i].inPane) << i;
    EXPECT_TRUE(cams[i].treeClosed) << i;
    EXPECT_EQ(cams[i].storedIndex, -1) << i;
  }
}

TEST_F(GridWorkerActionsTest, LayoutChangesOnlyForANewKnownCount) {
  grid.layout = 9;
  grid.selected = 8;
  Show(cams[8], 8);
  // Each value is rejected: 9 is already the layout and the others are not counts the worker
  // accepts, so nothing is called on the grid.
  for (int n : {9, 5, 0, 32}) Post(WM_GRID_LAYOUT, static_cast<uintptr_t>(n), 0);
  EXPECT_EQ(grid.layout, 9);
  EXPECT_TRUE(grid.calls.empty());
  EXPECT_EQ(grid.panes[8], Cam(cams[8]));

  Post(WM_GRID_LAYOUT, 16, 0);  // growing closes nothing
  EXPECT_EQ(grid.layout, 16);
  // Growing keeps the selection where it was, since pane 8 still exists in the larger layout.
  EXPECT_EQ(grid.selected, 8);
  EXPECT_EQ(grid.panes[8], Cam(cams[8]));
}

TEST_F(GridWorkerActionsTest, MoveExchangesPanesAndKeepsConnections) {
  Show(cams[0], 0);
  Show(cams[3], 3);
  Post(WM_GRID_MOVE, 3, 0);  // right: 0 -> 1
  EXPECT_EQ(grid.selected, 1);
  EXPECT_EQ(grid.panes[1], Cam(cams[0]));
  EXPECT_EQ(grid.panes[0], nullptr);
  EXPECT_EQ(cams[0].videoWndIndex, 1);
  // The attach is recorded with keep, meaning the move reuses the camera's existing connection
  // rather than opening a new one.
  EXPECT_EQ(grid.calls.back(), "attach 1 keep");

  Post(WM_GRID_MOVE, 1, 0);  // left back to column 0
  Post(WM_GRID_MOVE, 1, 0);  // left from column 0: no target
  EXPECT_EQ(grid.selected, 0);
  EXPECT_EQ(grid.panes[0], Cam(cams[0]));

  // The selected pane is empty: the camera below moves into its place.
  grid.selected = 1;
  Post(WM_GRID_MOVE, 2, 0);  // down: 1 -> 3
  EXPECT_EQ(grid.selected, 3);
  EXPECT_EQ(grid.panes[1], Cam(cams[3]));
  EXPECT_EQ(grid.panes[3], nullptr);
  // The pane index stored on the camera follows the move, so later messages that look up the
  // camera's pane find pane 1.
  EXPECT_EQ(cams[3].videoWndIndex, 1);
  EXPECT_TRUE(cams[3].inPane);
}

TEST_F(GridWorkerActionsTest, ListeningAndSpeakingExcludeEachOther) {
  FakeCamera& a = cams[0];
  FakeCamera& b = cams[1];
  FakeCamera& c = cams[2];
  Show(a, 0);
  Show(b, 1);
  Show(c, 2);

  // Listening on two cameras first shows that listen alone does not turn off other listeners.
  Post(WM_GRID_LISTEN, 1, a);
  Post(WM_GRID_LISTEN, 1, c);
  EXPECT_TRUE(a.listening);
  EXPECT_TRUE(c.listening);  // several cameras may listen at once

  Post(WM_GRID_SPEAK, 1, b);  // speaking stops every listener
  EXPECT_TRUE(b.speaking);
  EXPECT_FALSE(a.listening);
  EXPECT_FALSE(c.listening);
  EXPECT_EQ(grid.talking, Cam(b));

  Post(WM_GRID_LISTEN, 1, a);  // listening stops the speaker
  EXPECT_TRUE(a.listening);
  EXPECT_FALSE(b.speaking);
  EXPECT_EQ(grid.talking, nullptr);

  Post(WM_GRID_SPEAK, 1, c);
  Post(WM_GRID_SPEAK, 1, b);  // one speaker at most
  // Speaking on b takes over from c, so grid.talking only ever names one camera.
  EXPECT_FALSE(c.speaking);
  EXPECT_TRUE(b.speaking);
  EXPECT_FALSE(a.listening);
}

// Push-to-talk leaves every listener on (the library mutes the talked-to
// camera meanwhile); a click after the hold turns it into the toggle, which
// stops them, without restarting the talk.
TEST_F(GridWorkerActionsTest, HeldTalkKeepsListenersAndAClickLatchesIt) {
  FakeCamera& a = cams[0];
  FakeCamera& b = cams[1];
  Show(a, 0);
  Show(b, 1);
  Post(WM_GRID_LISTEN, 1, a);
  Post(WM_GRID_LISTEN, 1, b);
  // With kSpeakHeld the listeners are left on, unlike the plain speak of the previous test.
  Post(WM_GRID_SPEAK, kSpeakHeld, a);
  EXPECT_TRUE(a.speaking);
  EXPECT_TRUE(a.listening);
  EXPECT_TRUE(b.listening);
  EXPECT_EQ(grid.talking, Cam(a));
  Post(WM_GRID_SPEAK, kSpeakStop, a);
  EXPECT_FALSE(a.speaking);
  EXPECT_TRUE(a.listening) << "heard again on release";

  Post(WM_GRID_SPEAK, kSpeakHeld, b);
  const int startsBefore = b.speakStarts;
  // kSpeakStart on a camera already talking in held mode only latches it: speakStarts must not
  // grow, but the listeners are now stopped as for a toggle.
  Post(WM_GRID_SPEAK, kSpeakStart, b);
  EXPECT_TRUE(b.speaking);
  EXPECT_EQ(b.speakStarts, startsBefore) << "the latched talk goes on, not restarted";
  EXPECT_FALSE(a.listening);
  EXPECT_FALSE(b.listening);
}

TEST_F(GridWorkerActionsTest, DeviceFailuresStopOnlyWhatRuns) {
  Show(cams[0], 0);
  Show(cams[1], 1);
  Post(WM_GRID_LISTEN, 1, cams[0]);
  Post(WM_GRID_SPEAK, 1, cams[1]);  // stops the listener on 0 again
  Post(WM_GRID_LISTEN, 1, cams[0]);  // and this stops the speaker on 1
  ASSERT_TRUE(cams[0].listening);
  // The mic failure is about speaking, and pane 0 only listens, so its listening survives.
  Post(WM_GRID_MIC_FAILED, 0, grid.PaneParam(0));      // pane 0 does not speak
  EXPECT_TRUE(cams[0].listening);
  Post(WM_GRID_SPEAKER_FAILED, 0, grid.PaneParam(0));
  EXPECT_FALSE(cams[0].listening);
  Post(WM_GRID_SPEAKER_FAILED, 0, grid.PaneParam(5));  // empty pane
  Post(WM_GRID_SPEAKER_FAILED, 0, 0x77);               // not a pane
  // Neither the empty pane nor the non-pane lParam makes the worker post any follow-up message.
  EXPECT_TRUE(grid.posted.empty());
}

TEST_F(GridWorkerActionsTest, CaptureAndRecordAllReportWhenNoCameraAnswers) {
  Post(WM_GRID_CAPTURE_ALL, 0, 0);
  Post(WM_GRID_RECORD_ALL, 1, 0);
  // With no shown camera both the capture and the start of recording report the error code 276
  // once each.
  EXPECT_EQ(grid.errors, (std::vector<int>{276, 276}));

  grid.errors.clear();
  // Pane 7 lies outside the default layout, yet capture and record still reach its camera.
  Show(cams[0], 7);  // a pane beyond the layout still counts
  Post(WM_GRID_CAPTURE_ALL, 0, 0);
  Post(WM_GRID_CAPTURE_ALL, 0, 1);  // only lParam 0 captures
  Post(WM_GRID_RECORD_ALL, 1, 0);
  EXPECT_TRUE(cams[0].recording);
  EXPECT_TRUE(grid.errors.empty());

  Post(WM_GRID_RECORD_ALL, 1, 0);  // every pane answers "already recording"
  // Starting again while every camera already records counts as no camera answering, so it reports
  // once more.
  EXPECT_EQ(grid.errors, (std::vector<int>{276}));
  Post(WM_GRID_RECORD_ALL, 1, 2);  // unknown lParam
  EXPECT_TRUE(cams[0].recording);
  // lParam 1 stops recording regardless of wParam and reports nothing, so the error count stays at
  // one.
  Post(WM_GRID_RECORD_ALL, 1, 1);  // silent stop, whatever wParam says
  EXPECT_FALSE(cams[0].recording);
  EXPECT_EQ(grid.errors.size(), 1u);
}

// The pane's own capture and record buttons reach the worker as messages:
// they act on the pane that shows the camera when the message is handled,
// and not at all for a camera closed or removed meanwhile.
TEST_F(GridWorkerActionsTest, PaneButtonsActWhereTheCameraIsShownWhenTheirTurnComes) {
  // meanwhile runs after the camera is placed in pane 2 and before the buttons' messages are
  // handled, simulating what changed while they were queued.
  struct Case {
    const char* name;
    std::function<void(FakeGrid&, FakeCamera&, FakeCamera&)> meanwhile;
    int pane;  // that captures and records; -1: none
  };
  const Case cases[] = {
      {"still shown", [](FakeGrid&, FakeCamera&, FakeCamera&) {}, 2},
      {"moved to another pane",
       [](FakeGrid& g, FakeCamera& c, FakeCamera&) {
         g.panes[2] = nullptr;
         g.panes[5] = Cam(c);
         c.videoWndIndex = 5;
       },
       5},
      {"closed",
       [](FakeGrid& g, FakeCamera& c, FakeCamera&) {
         g.panes[2] = nullptr;
         c.inPane = false;
         c.videoWndIndex = -1;
       },
       -1},
      {"its pane shows another camera and it claims the pane still",
       [](FakeGrid& g, FakeCamera&, FakeCamera& other) { g.panes[2] = Cam(other); }, -1},
      {"removed", [](FakeGrid&, FakeCamera& c, FakeCamera&) { c.removed = true; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGrid fresh;
    GridWorkerActions worker(fresh);
    FakeCamera camera, other;
    fresh.panes[2] = Cam(camera);
    camera.inPane = true;
    camera.videoWndIndex = 2;
    // Here the camera's own fields and the pane table may be made to disagree, and the worker must
    // trust the pane table.
    c.meanwhile(fresh, camera, other);
    const intptr_t param = reinterpret_cast<intptr_t>(Cam(camera));
    worker.Handle(WM_GRID_PANE_CAPTURE, 0, param);
    worker.Handle(WM_GRID_PANE_RECORD, 1, param);
    // snapshots records the pane index that took the picture, so a moved camera must show 5 and a
    // closed or removed one nothing.
    EXPECT_EQ(fresh.snapshots, c.pane >= 0 ? std::vector<int>{c.pane} : std::vector<int>{});
    EXPECT_EQ(camera.recording, c.pane >= 0);
    EXPECT_FALSE(other.recording);
    // The stop is sent in every case, so the camera never ends a case still recording.
    worker.Handle(WM_GRID_PANE_RECORD, 0, param);
    EXPECT_FALSE(camera.recording);
    EXPECT_TRUE(fresh.errors.empty()) << "a pane button never reports \"no camera\"";
  }
}

TEST_F(GridWorkerActionsTest, SelectionFollowsCameraOrPane) {
  Show(cams[0], 2);
  // wParam 1 selects by camera, giving the pane it is shown in; wParam 0 selects by pane
  // parameter.
  Post(WM_GRID_SELECT, 1, cams[0]);
  EXPECT_EQ(grid.selected, 2);
  Post(WM_GRID_SELECT, 0, grid.PaneParam(3));
  EXPECT_EQ(grid.selected, 3);
  Post(WM_GRID_SELECT, 1, cams[1]);  // not in a pane
  Post(WM_GRID_SELECT, 0, 0x55);     // not a pane
  EXPECT_EQ(grid.selected, 3);
}

TEST_F(GridWorkerActionsTest, SettingsWindowIsRequestedOncePerPane) {
  Show(cams[0], 1);
  Post(WM_GRID_SETTINGS_WINDOW, 0, grid.PaneParam(1));
  // The repeated request for pane 1 is dropped, and pane 2 has no camera, so only one settings
  // call reaches the grid.
  Post(WM_GRID_SETTINGS_WINDOW, 0, grid.PaneParam(1));
  Post(WM_GRID_SETTINGS_WINDOW, 0, grid.PaneParam(2));  // no camera there
  EXPECT_EQ(grid.calls, (std::vector<std::string>{"settings 1"}));
}

TEST_F(GridWorkerActionsTest, AccountSwitchEmptiesTheGridAndFollowsTheLoginOutcome) {
  Show(cams[0], 0);
  Show(cams[1], 5);
  Post(WM_GRID_SPEAK, 1, cams[0]);
  grid.calls.clear();
  Post(WM_GRID_SWITCH_ACCOUNT, 0, 0);
  // The order matters: polling stops and every shown pane is detached before the cameras are
  // deleted and the login runs.
  EXPECT_EQ(grid.calls, (std::vector<std::string>{"poll off", "clear records", "detach 0", "detach 5",
                                                 "delete cameras", "login"}));
  EXPECT_EQ(grid.talking, nullptr);

  struct Case {
    int loginState;
    std::vector<std::string> calls;
  };
  // Each login state leads to its own follow-up calls on the grid, and state 3 leads to none.
  const Case cases[] = {{2, {"signed in", "poll on"}}, {0, {"forget password"}}, {1, {"minimise"}}, {3, {}}};
  for (const auto& c : cases) {
    grid.calls.clear();
    Post(WM_GRID_ACCOUNT_SWITCHED, static_cast<uintptr_t>(c.loginState), 0);
    EXPECT_EQ(grid.calls, c.calls) << "loginState " << c.loginState;
  }
}

TEST_F(GridWorkerActionsTest, PollTicksRunOnTheWorker) {
  Post(WM_GRID_START_POLL, 0, 0);
  Post(WM_GRID_POLL_TICK, 0, 0);
  Post(WM_GRID_POLL_TICK, 0, 0);
  EXPECT_EQ(grid.calls, (std::vector<std::string>{"poll on", "poll tick", "poll tick"}));
}

TEST_F(GridWorkerActionsTest, QuitEndsTheLoop) {
  // Handle returns false only for quit; any other message, even an unknown one, keeps the loop
  // running.
  EXPECT_FALSE(actions.Handle(WM_GRID_QUIT, 0, 0));
  EXPECT_TRUE(actions.Handle(0x8FF, 0, 0));
}

}  // namespace
