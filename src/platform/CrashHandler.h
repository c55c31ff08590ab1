#pragma once
// The last words of a process that received a fatal signal (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT): two lines in the day's log and a dump file with
// registers, backtrace and memory map beside it; then the signal takes its
// normal course.
//
// The handler runs on an alternate stack (so a stack overflow is still
// reported): its own on the thread that installed it, and on every other
// thread the one that thread set up (util/ThreadSignalStack.h); a thread
// without one runs the handler on its own stack.  It allocates nothing and
// takes no lock: the log writer's locks may be held by the very thread that
// crashed.
#include <string>

struct CrashHandlerSettings {
  std::string versionText;  // "a.b.c.d"
  std::string logRoot;      // ".../Log/"; the lines go to <logRoot><YYYYMMDD>/<logFileName>
  std::string logFileName;  // "Ravik.log"
  std::string dumpRoot;     // the dump goes to <dumpRoot><YYYYMMDD>/; normally logRoot
};

// Paths longer than the handler's fixed buffers are cut short there.
void InstallCrashHandler(const CrashHandlerSettings& settings);
