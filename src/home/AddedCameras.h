#pragma once
// Which cameras a search finds are already in the account's list: the
// search marks them so nobody adds a camera twice.  A found camera is
// "added" when the host of its device service address is the host of a
// listed camera's device service or stream address (a camera added by
// typing its RTSP address has no device service address, only its host in
// common).  Pure; any thread.
#include <string>
#include <vector>

#include "onvif/DiscoveredCameras.h"

struct AddedCameras {
  std::vector<std::string> deviceUrls;  // device service addresses of listed cameras
  std::vector<std::string> streamUrls;  // their main and second stream addresses
};

bool IsAlreadyAdded(const onvif::DiscoveredCamera& found, const AddedCameras& added);

// The device service address to store with a camera whose main stream is
// `mainUrl`: `deviceUrl` while both are on one host, "" once the user typed
// another camera's stream (the found camera's controls would move the
// wrong camera).
std::string DeviceUrlForStream(const std::string& deviceUrl, const std::string& mainUrl);
