#pragma once
// Where this installation finds its servers.  Read once at start-up from the
// INI file ~/.config/Ravik/Ravik.conf; each RAVIK_* environment variable, when
// set, overrides the file (tests and the demo point everything at ravik-sim).
#include <string>
#include <vector>

class DeploymentSettings {
 public:
  std::string cloudHost = "localhost";  // account service and update documents
  int cloudPort = 8443;
  std::string updateHost = "localhost";  // the second camera model's release notes
  int updatePort = 8443;
  std::string installerHost = "localhost";  // installer downloads (plain HTTP)
  int installerPort = 8899;
  std::string linkServer = "127.0.0.1:8600";  // host:port of the camera link server
  std::string caFile;  // extra certificate authority trusted for the cloud
  // Installs a downloaded and verified update; "<file>" stands for the
  // package's path (appended when absent).  Split into words like a shell
  // would, but never run by one.
  std::string installCommand = "pkexec apt-get install -y --allow-downgrades <file>";
  // PEM file of an Ed25519 public key whose signatures an update package may
  // carry, trusted beside the key Ravik is built with.
  std::string updateKeyFile;

  // The file at configPath (default: the per-user Ravik.conf), then the
  // environment.  A missing file leaves the defaults; a port that is not a
  // number from 1 to 65535 is ignored with one log line.
  static DeploymentSettings Load(const std::string& configPath = {});
  static std::string DefaultConfigPath();

  struct Key {
    const char* iniKey;       // "group/name" in Ravik.conf
    const char* variable;     // RAVIK_* override
    const char* description;  // for --help
  };
  static const std::vector<Key>& Keys();
};
