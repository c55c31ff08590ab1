#pragma once
// ravik-cam's ONVIF commands: search the local networks (or one typed
// address) for cameras, print what a camera offers, move its PTZ.  They run
// a Qt event loop of their own for the asynchronous ONVIF client; the video
// library is not involved.
#include <string>
#include <vector>

struct OnvifCommandLine {
  std::string user, password;
  std::string interfaceName;  // discover: only this interface
  std::string address;        // discover: a unicast probe to HOST[:PORT] instead of multicast
  std::vector<std::string> args;  // the command word first
};

// discover, onvif and ptz.
bool IsOnvifCommand(const std::string& word);
// Exit status as ravik-cam's: 0 done, 1 failed, 2 usage (the usage text is
// the caller's to print).
int RunOnvifCommand(const OnvifCommandLine& line);
