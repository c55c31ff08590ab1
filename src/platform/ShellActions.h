#pragma once
// Actions handed to the desktop: showing a folder and starting an installer
// with administrator rights.  Behind an interface so that tests record them
// instead of opening windows or asking for a password.
// The application owns the one in use and hands it down with its services.
//
// Threads: any thread; implementations keep no state between calls.
#include <memory>
#include <string>
#include <vector>

// Error returned by StartElevated when the user refused the elevation
// (the value callers already know from the system's "access denied").
inline constexpr int kElevationRefused = 5;

class ShellActions {
 public:
  virtual ~ShellActions() = default;
  // Shows the folder in the file manager; false when nothing could be started.
  virtual bool OpenFolder(const std::string& folder) = 0;
  // Starts the program as administrator and returns once it runs: 0, or
  // kElevationRefused when the user declined, or an errno value when the
  // elevation helper itself could not be started.  Blocks while the desktop
  // asks for the password.
  virtual int StartElevated(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// xdg-open for folders, pkexec for elevation.
class SystemShellActions : public ShellActions {
 public:
  bool OpenFolder(const std::string& folder) override;
  int StartElevated(const std::string& program, const std::vector<std::string>& arguments) override;
};
