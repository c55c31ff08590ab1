/*
 * Puts a shell script named pkexec first in PATH to drive SystemShellActions::StartElevated. A
 * granting script must run the installer with its arguments and return 0. Exit codes 126 and 127
 * must map to kElevationRefused, and no pkexec anywhere in PATH must give ENOENT.
 */
#include "platform/ShellActions.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Stand-in pkexec programs placed first in PATH: one that refuses like a
// dismissed password dialog, one that grants and runs the command.
class ElevationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = TestHome() + "/fake-bin";
    fs::create_directories(bin_);
    // The runner's PATH is kept so TearDown can restore it and UseFakePkexec can append it after
    // the fake folder.
    savedPath_ = std::getenv("PATH");
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  void UseFakePkexec(const std::string& body) {
    const std::string path = bin_ + "/pkexec";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    // Prepending the fake folder makes its pkexec the one found.
    setenv("PATH", (bin_ + ":" + savedPath_).c_str(), 1);
  }

  std::string bin_;
  std::string savedPath_;
};

TEST_F(ElevationTest, GrantedElevationRunsTheInstallerWithItsArguments) {
  // exec "$@" grants by running the given command in place of the script.
  UseFakePkexec("exec \"$@\"");
  const std::string marker = TestHome() + "/installer-ran";
  fs::remove(marker);
  const std::string installer = TestHome() + "/installer.run";
  // The installer writes to a .tmp file and renames it, so the marker never appears half written.
  std::ofstream(installer) << "#!/bin/sh\necho \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"\n";
  chmod(installer.c_str(), 0755);

  SystemShellActions shell;
  EXPECT_EQ(shell.StartElevated(installer, {"--quiet", marker}), 0);
  // StartElevated may return before the installer is done, so the test polls up to 200 times 50
  // ms, which is 10 s.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string argument;
  std::ifstream(marker) >> argument;
  EXPECT_EQ(argument, "--quiet");
}

TEST_F(ElevationTest, RefusalIsReportedAsAccessDenied) {
  for (const char* code : {"126", "127"}) {
    UseFakePkexec(std::string("exit ") + code);
    EXPECT_EQ(SystemShellActions().StartElevated("/bin/true", {}), kElevationRefused) << code;
  }
}

TEST_F(ElevationTest, MissingHelperIsReportedAsNotFound) {
  // A PATH holding only a folder that does not exist leaves pkexec unfindable.
  setenv("PATH", (TestHome() + "/no-such-bin").c_str(), 1);
  EXPECT_EQ(SystemShellActions().StartElevated("/bin/true", {}), ENOENT);
}

}  // namespace
