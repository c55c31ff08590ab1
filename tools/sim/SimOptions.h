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
  bool help = false;
  bool version = false;
};

// False with *error for an unknown option or a bad value.
bool ParseSimOptions(int argc, char** argv, SimOptions* out, std::string* error);
const char* SimHelpText();
// The usage line printed after a refused command line.
const char* SimUsageText();
