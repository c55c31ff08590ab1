#pragma once
// What both live-view benchmarks start with: ravik-sim with their world, the
// video library pointed at it with its thread messages delivered, the panes'
// figures collected, and the program's own signed-in state and camera list.
// False, with the reason printed, when the simulator did not start.
#include <cstdio>
#include <string>

#include "SimProcess.h"
#include "camera/CameraList.h"
#include "camera/LibraryPoster.h"
#include "camera/Services.h"
#include "liveview/PaneVideoSink.h"
#include "state/ProcessState.h"
#include "videolib/VelmorVideoSDK.h"

// What the application would own: the process state and the camera list
// the grid is handed.
struct BenchProcess {
  ProcessState state;
  CCameraList cameras;
  Services ForGrid(CameraSessions& sessions) {
    return {.state = &state, .cameras = &cameras, .sessions = &sessions};
  }
};

// The library with its thread messages delivered, the panes' figures
// collected, and a signed-in state (local cameras need no simulator).
inline void StartBenchLibrary(BenchProcess& process) {
  apiInitVelmorVideoSDK();
  InstallVideoLibraryPoster();
  EnablePaneStats(true);
  process.state.loginState = LoginSignedIn;
}

inline bool StartBenchGrid(videolib_test::SimProcess& sim, const std::string& world, BenchProcess& process) {
  std::string error;
  if (!sim.Start(RAVIK_SIM_PATH, world, &error)) {
    std::fprintf(stderr, "ravik-sim did not start: %s\n", error.c_str());
    return false;
  }
  StartBenchLibrary(process);
  apiSetLinkServer(sim.LinkServer().c_str());
  return true;
}
