#pragma once
// Command line of ravik-sim.
#include <string>

struct SimOptions {
  std::string worldFile;   // empty: the embedded demo world
  std::string stateDir;    // CA, certificates, demo-account.txt
  std::string listenHost = "127.0.0.1";
  int cloudPort = 8443;
  int downloadPort = 8899;
  int linkPort = 0;        // 0: the world's "linkPort", else 8600
  int controlPort = 8700;
  // ONVIF cameras; -1: as the world says.
  int onvifCameras = 0;      // made-up cameras added to the world's
  int onvifPort = -1;        // first ONVIF camera's HTTP port (0: free ports)
  int rtspPort = -1;         // their RTSP server (0: a free port)
  int discoveryPort = -1;    // unicast WS-Discovery responder (0: a free port)
  bool discoveryMulticast = false;  // also on 239.255.255.250:3702 (test namespaces only)
  std::string rtspServer;    // the RTSP server program; empty: the source tree's
  bool help = false;
  bool version = false;
};

// False with *error for an unknown option or a bad value.
bool ParseSimOptions(int argc, char** argv, SimOptions* out, std::string* error);
const char* SimHelpText();
// The usage line printed after a refused command line.
const char* SimUsageText();
