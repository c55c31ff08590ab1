#pragma once
// What the endurance runs watch of a process: its threads, open file
// descriptors and resident memory, read from /proc.
//
// Threads: any thread.
#include <sys/types.h>

#include <map>
#include <string>

struct ProcessFigures {
  int threads = 0;
  int fds = 0;
  long rssKb = 0;
  // The resident memory's three kinds: the process's own (heaps, stacks),
  // pages of mapped files (program and library code) and shared memory.
  long rssAnonKb = 0;
  long rssFileKb = 0;
  long rssShmemKb = 0;
  bool ok = false;  // false when the process was gone
};

// pid 0: this process.
ProcessFigures SampleProcess(pid_t pid);

// Resident kB by where it lives: a mapped file's path, a named region
// ("[heap]", "[stack]"), or anonymous memory by the size of its mapping
// (thread stacks and the C library's per-thread heaps are told apart so).
// Empty when the process is gone.
std::map<std::string, long> ResidentByMapping(pid_t pid);

// The places whose resident memory grew most from `before` to `after`,
// largest first, at most `count` lines of "  +N kB  place".
std::string LargestGrowth(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                          size_t count);
