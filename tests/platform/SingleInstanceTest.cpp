#include "platform/SingleInstance.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process takes the lock and holds it until told to end, so the
// guard is checked across two real processes, including the release that
// comes with the holder's end.
TEST(SingleInstance, SecondProcessIsRefusedUntilTheFirstEnds) {
  const std::string folder = TestHome() + "/run";
  int ready[2], quit[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(quit), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstanceGuard guard("RavikTest", folder);
    const char acquired = guard.TryAcquire() ? 'y' : 'n';
    (void)!write(ready[1], &acquired, 1);
    char ignored;
    (void)!read(quit[0], &ignored, 1);
    _exit(0);
  }
  char acquired = 0;
  ASSERT_EQ(read(ready[0], &acquired, 1), 1);
  EXPECT_EQ(acquired, 'y');

  SingleInstanceGuard second("RavikTest", folder);
  EXPECT_EQ(second.LockPath(), folder + "/RavikTest.lock");
  EXPECT_FALSE(second.TryAcquire());
  SingleInstanceGuard otherName("RavikOther", folder);
  EXPECT_TRUE(otherName.TryAcquire());

  (void)!write(quit[1], "q", 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(second.TryAcquire());
  second.Release();
  EXPECT_TRUE(second.TryAcquire()) << "a released guard can be taken again";
}

}  // namespace
