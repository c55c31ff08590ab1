#pragma once
// The ONVIF cameras of a world: the list "onvifCameras" and the shared
// settings under "onvif" (ports, discovery), plus cameras made up in bulk for
// a load test (--onvif-cameras N).  README-onvif.md describes the members.
#include <json/json.h>

#include <string>
#include <vector>

enum class OnvifAuthMode { kDigest, kUsernameToken, kBoth };

struct OnvifCameraConfig {
  std::string name;  // also the stream path: rtsp://.../<name>/main
  std::string maker = "Ravik Sim";
  std::string model = "RS-100";
  std::string firmware = "1.0.0";
  std::string serial;
  std::string user = "admin";
  std::string password = "admin";
  bool ptz = false;
  OnvifAuthMode auth = OnvifAuthMode::kBoth;
  int mainWidth = 1280, mainHeight = 720;
  int subWidth = 640, subHeight = 360;
  int fps = 15;
  int port = 0;  // its HTTP port; 0: the base port plus its index, or any free port
};

struct OnvifSettings {
  std::vector<OnvifCameraConfig> cameras;
  int basePort = 0;        // first camera's HTTP port; 0: free ports
  int rtspPort = 0;        // the RTSP server; 0: a free port
  bool streams = true;     // false: no RTSP server (tests of the services alone)
  int discoveryPort = -1;  // -1: no responder; 0: a free port
  bool multicast = false;  // also on 239.255.255.250:3702, with Hello and Bye
  std::string listenHost = "127.0.0.1";
};

// Reads the world's members; false with *error for a bad camera or setting.
bool ReadOnvifSettings(const Json::Value& world, OnvifSettings* out, std::string* error);
// Appends `count` made-up cameras ("cam01", ...; every third with PTZ).
void AddGeneratedOnvifCameras(int count, OnvifSettings* settings);
