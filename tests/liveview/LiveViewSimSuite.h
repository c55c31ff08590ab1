#pragma once
// What every live-view program against the simulator starts once: one
// QApplication for the whole program, ravik-sim with the program's world,
// the video library pointed at it and its thread messages delivered.  And a
// fresh home per test with the picture and video folders the panes write to.
//
// Threads: gtest's main thread (the suite and test set-up).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SimProcess.h"
#include "camera/LibraryPoster.h"
#include "state/ProcessState.h"
#include "videolib/VelmorVideoSDK.h"

namespace liveview_test {

// In SetUpTestSuite: ASSERT_NO_FATAL_FAILURE(StartSuite("name", kWorld, sim)).
inline void StartSuite(const char* program, const std::string& world, videolib_test::SimProcess*& sim) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program), nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);  // lives for the whole program
  sim = new videolib_test::SimProcess();
  std::string error;
  ASSERT_TRUE(sim->Start(RAVIK_SIM_PATH, world, &error)) << error;
  apiInitVelmorVideoSDK();
  apiSetLinkServer(sim->LinkServer().c_str());
  InstallVideoLibraryPoster();
}

inline void StopSuite(videolib_test::SimProcess*& sim) {
  apiReleaseVelmorVideoSDK();
  delete sim;
  sim = nullptr;
}

// $HOME/<test name>, emptied, with pictures/ and videos/ set as the
// snapshot and recording folders of state; all-day recording and toolbar
// hiding off, signed in.
inline std::filesystem::path FreshTestHome(ProcessState& state) {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::filesystem::path home = std::filesystem::path(std::getenv("HOME")) / name;
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "pictures");
  std::filesystem::create_directories(home / "videos");
  state.savePicPath.Set((home / "pictures").string() + "/");
  state.saveVideoPath.Set((home / "videos").string() + "/");
  state.autoRecordVideo = 0;
  state.autoHideTool = 0;
  state.loginState = LoginSignedIn;
  return home;
}

}  // namespace liveview_test
