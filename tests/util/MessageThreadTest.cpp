// Message threads: order, ending by handler or stop, restart after ending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/WaitUntil.h"
#include "util/MessageThread.h"

namespace {

TEST(MessageThread, HandlesInOrderByIdAndDrainsOnStop) {
  CMessageThread t;
  std::vector<unsigned> seen;  // written by the thread, read after Join
  ASSERT_TRUE(t.Start([&](const ThreadMessage& m) {
    seen.push_back(m.message + unsigned(m.data.size()));
    return true;
  }));
  unsigned long id = t.Id();
  ASSERT_NE(id, 0u);
  for (unsigned i = 1; i <= 50; ++i) ASSERT_TRUE(PostThreadMessageTo(id, ThreadMessage{i, 0, 0, {}}));
  ASSERT_TRUE(PostThreadMessageTo(id, ThreadMessage{100, 0, 0, std::vector<uint8_t>(3)}));
  t.Join(true);
  ASSERT_EQ(seen.size(), 51u);
  for (unsigned i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i + 1);
  EXPECT_EQ(seen.back(), 103u);
  EXPECT_FALSE(t.Running());
  EXPECT_FALSE(PostThreadMessageTo(id, ThreadMessage{1, 0, 0, {}}));
}

TEST(MessageThread, RestartRightAfterTheHandlerEndedIt) {
  // A status thread ends on a message that finds its pane empty; an attach
  // that fills the pane and starts the thread while that message is being
  // handled must still end up with a running thread.
  CMessageThread t;
  std::atomic<bool> paneHasCamera{false};
  std::atomic<int> handled{0};
  auto handler = [&](const ThreadMessage&) {
    ++handled;
    bool keep = paneHasCamera.load();
    // Widen the moment between deciding to end and ending.
    if (!keep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return keep;
  };
  for (int round = 0; round < 300; ++round) {
    paneHasCamera = true;
    ASSERT_TRUE(t.Start(handler));
    paneHasCamera = false;  // moved away with its connection kept
    ASSERT_TRUE(t.Post(ThreadMessage{0x401, 0, 0, {}}));
    // Time passes on purpose: the attach below lands before, during or after the end.
    std::this_thread::sleep_for(std::chrono::microseconds(round % 3 ? 300 : 0));
    paneHasCamera = true;  // attach: the pane gets a camera, then its thread
    ASSERT_TRUE(t.Start(handler));
    ASSERT_TRUE(t.Running()) << "round " << round;
    int before = handled;
    ASSERT_TRUE(t.Post(ThreadMessage{0x401, 0, 0, {}})) << "round " << round;
    ASSERT_TRUE(WaitUntil([&] { return handled > before; }, 30s)) << "round " << round;
    t.Join(true);
  }
}

}  // namespace
