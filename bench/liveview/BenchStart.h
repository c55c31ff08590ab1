#pragma once
// What both live-view benchmarks start with: ravik-sim with their world, the
// video library pointed at it with its thread messages delivered, the panes'
// figures collected, and a signed-in state.  False, with the reason printed,
// when the simulator did not start.
#include <cstdio>
#include <string>

#include "SimProcess.h"
#include "camera/LibraryPoster.h"
#include "liveview/PaneVideoSink.h"
#include "util/AppState.h"
#include "videolib/VelmorVideoSDK.h"

// The library with its thread messages delivered, the panes' figures
// collected, and a signed-in state (local cameras need no simulator).
inline void StartBenchLibrary() {
  apiInitVelmorVideoSDK();
  InstallVideoLibraryPoster();
  EnablePaneStats(true);
  AppState().loginState = LoginSignedIn;
}

inline bool StartBenchGrid(videolib_test::SimProcess& sim, const std::string& world) {
  std::string error;
  if (!sim.Start(RAVIK_SIM_PATH, world, &error)) {
    std::fprintf(stderr, "ravik-sim did not start: %s\n", error.c_str());
    return false;
  }
  StartBenchLibrary();
  apiSetLinkServer(sim.LinkServer().c_str());
  return true;
}
