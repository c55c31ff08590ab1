#pragma once
// A run's recordings checked once the client has finished them: every file
// read back and decoded, and the holes in each camera's recordings set
// against the camera's outages.  A file spans from its last write back by its
// length in time plus any gap its time line closed (the library logs those
// as "the camera clock jumped"); such a closed gap is a hole inside the file.
// Each file that does not decode and each hole over the allowance is printed.
//
// Threads: any thread; reads the folder only.
#include <map>
#include <string>
#include <vector>

#include "RecordingHoles.h"

struct RecordingCheckInput {
  std::string folder;
  std::vector<std::string> cameraNames;         // a file of camera i starts with cameraNames[i] + "_"
  std::map<std::string, long> leftOutMs;        // by file name
  std::vector<std::vector<TimeSpan>> outages;   // by camera
  double minimumHole = 0.5;                     // seconds; a shorter gap is the cut at the file limit
  double allowance = 3.0;                       // seconds a hole may exceed the camera's outage
};

struct RecordingCheck {
  int files = 0;
  int clean = 0;
  int foreign = 0;  // files of no camera
  double longest = 0;
  double longestStep = 0;
  int holes = 0;
  int overAllowance = 0;
  double worstExcess = 0;  // the longest time a hole lasted beyond the outage under it
};

RecordingCheck CheckRecordings(const RecordingCheckInput& input);
