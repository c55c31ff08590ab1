#pragma once
// The camera-side fields of one world-file camera (documented in
// tools/sim/README-cameras.md), read once at start with defaults for every
// field that is missing.
#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

struct SimCameraConfig {
  std::string uid;
  std::string name;
  std::string password;
  int fps = 25;
  int quality = 1;  // 1 HD, 0 SD
  int hdWidth = 1280, hdHeight = 720, hdKbps = 1500;
  int sdWidth = 640, sdHeight = 360, sdKbps = 400;
  int loopSeconds = 2;
  int battery = 100;
  int networkType = 1;  // 2 mobile data, else Wi-Fi
  int signal = 80;
  uint32_t firmware = 0;
  int toneHz = 1000;
  bool online = true;
  int maxSessions = 8;
  int statusIntervalMs = 5000;
  Json::Value json;  // the whole camera entry, for the command handler
};

// Every camera of every account, each UID once (a shared camera appears under
// several accounts).  Cameras without uid are skipped; bad values fall back
// to defaults and are named in *warnings.
std::vector<SimCameraConfig> ReadSimCameraConfigs(const Json::Value& world,
                                                  std::vector<std::string>* warnings);
