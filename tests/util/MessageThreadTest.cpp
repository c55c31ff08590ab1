// Message threads: order, ending by handler or stop, restart after ending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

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

// One thread serves many senders through mailboxes: each post arrives with
// its mailbox's tag, and once a mailbox is closed nothing of it is handled
// any more, not even what was queued or running when it closed.
TEST(MessageThreadTest, MailboxesTagTheirMessagesAndCloseCleanly) {
  CMessageThread t;
  std::mutex mutex;
  std::vector<uintptr_t> seen;
  std::atomic<bool> slow{false};
  std::atomic<int> running{0};
  ASSERT_TRUE(t.Start([&](const ThreadMessage& m) {
    if (slow && m.mailbox == 2) {
      ++running;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a handler still at work
    }
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(m.mailbox);
    return true;
  }));
  EXPECT_EQ(t.OpenMailbox(0), 0u) << "tag 0 means the thread itself";
  const unsigned long first = t.OpenMailbox(1);
  const unsigned long second = t.OpenMailbox(2);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  ASSERT_TRUE(PostThreadMessageTo(first, ThreadMessage{0x401, 0, 0, {}}));
  ASSERT_TRUE(PostThreadMessageTo(second, ThreadMessage{0x401, 0, 0, {}}));
  ASSERT_TRUE(t.Post(ThreadMessage{0x401, 0, 0, {}}));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size() == 3;
  }, 30s));
  EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 2, 0}));

  // Closing waits for the handler that runs one of its messages and drops
  // the rest of them.
  slow = true;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostThreadMessageTo(second, ThreadMessage{0x401, 0, 0, {}}));
  ASSERT_TRUE(WaitUntil([&] { return running > 0; }, 30s));
  t.CloseMailbox(second);
  size_t afterClose;
  {
    std::lock_guard<std::mutex> lock(mutex);
    afterClose = seen.size();
  }
  EXPECT_EQ(afterClose, 4u) << "the one running finished; the queued four were dropped";
  EXPECT_FALSE(PostThreadMessageTo(second, ThreadMessage{0x401, 0, 0, {}}));
  ASSERT_TRUE(PostThreadMessageTo(first, ThreadMessage{0x401, 0, 0, {}}));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size() == 5;
  }, 30s));
  EXPECT_EQ(running.load(), 1);
  t.Join(true);
  EXPECT_FALSE(PostThreadMessageTo(first, ThreadMessage{0x401, 0, 0, {}})) << "the thread has ended";
}

}  // namespace
