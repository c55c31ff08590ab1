#pragma once
// A private X server for a test: Xvfb started with -displayfd, so the server
// itself picks a display number nobody uses and reports it; two test
// programs started at the same moment never share (or fight over) one.
//
// Threads: create, use and destroy on one thread.  The server ends with the
// object (SIGTERM, then SIGKILL if it lingers).
#include <sys/types.h>

#include <string>

class XvfbServer {
 public:
  // Starts Xvfb with one screen of the given size and waits for its display
  // number.  On failure Running() is false and Error() says why.
  explicit XvfbServer(const std::string& screen = "1280x1024x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& Error() const { return error_; }
  // ":N", the value for DISPLAY.
  const std::string& Display() const { return display_; }

  // True when the Xvfb program exists on PATH.
  static bool Available();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};
