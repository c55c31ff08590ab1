#pragma once
// What the endurance runs watch of a process: its threads, open file
// descriptors and resident memory, read from /proc.
//
// Threads: any thread.
#include <sys/types.h>

struct ProcessFigures {
  int threads = 0;
  int fds = 0;
  long rssKb = 0;
  bool ok = false;  // false when the process was gone
};

// pid 0: this process.
ProcessFigures SampleProcess(pid_t pid);
