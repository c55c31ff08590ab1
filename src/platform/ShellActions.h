#pragma once
// Actions handed to the desktop: showing a folder.  Behind an interface so
// that tests record them instead of opening windows.
// The application owns the one in use and hands it down with its services.
//
// Threads: any thread; implementations keep no state between calls.
#include <string>

class ShellActions {
 public:
  virtual ~ShellActions() = default;
  // Shows the folder in the file manager; false when nothing could be started.
  virtual bool OpenFolder(const std::string& folder) = 0;
};

// xdg-open for folders.
class SystemShellActions : public ShellActions {
 public:
  bool OpenFolder(const std::string& folder) override;
};
