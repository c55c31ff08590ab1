// The pane's drawing thread: requests coalesce while the job runs, a stopped
// thread refuses requests (the pane then repaints without it), and a pane
// that shows a camera again starts it again.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "liveview/DrawingThread.h"

namespace {

// A job that counts its runs and can be held inside a run.
struct HeldJob {
  std::mutex mutex;
  std::condition_variable changed;
  int runs = 0;
  bool hold = false;
  bool inside = false;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    inside = true;
    ++runs;
    changed.notify_all();
    changed.wait(lock, [this] { return !hold; });
    inside = false;
    changed.notify_all();
  }
  // Waits (bounded) until pred holds; false when it never did.
  template <typename Pred>
  bool WaitUntil(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), pred);
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    hold = false;
    changed.notify_all();
  }
};

TEST(DrawingThread, RequestsDuringARunCoalesceIntoOneMore) {
  HeldJob job;
  job.hold = true;
  DrawingThread thread;
  thread.Start([&] { job.Run(); });
  ASSERT_TRUE(thread.Request());
  ASSERT_TRUE(job.WaitUntil([&] { return job.inside; }));
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(thread.Request());
  job.Release();
  ASSERT_TRUE(job.WaitUntil([&] { return job.runs == 2 && !job.inside; }));
  thread.Stop();
  EXPECT_EQ(job.runs, 2);
}

TEST(DrawingThread, StoppedThreadRefusesRequestsAndStartsAgain) {
  HeldJob job;
  DrawingThread thread;
  EXPECT_FALSE(thread.Request()) << "never started";
  thread.Start([&] { job.Run(); });
  ASSERT_TRUE(thread.Request());
  ASSERT_TRUE(job.WaitUntil([&] { return job.runs == 1 && !job.inside; }));
  thread.Stop();
  EXPECT_FALSE(thread.Running());
  EXPECT_FALSE(thread.Request());

  thread.Start([&] { job.Run(); });
  EXPECT_TRUE(thread.Running());
  ASSERT_TRUE(thread.Request());
  EXPECT_TRUE(job.WaitUntil([&] { return job.runs == 2 && !job.inside; }));
}

}  // namespace
