#pragma once
// Plays an RTSP address (or fetches a snapshot's HTTP address) with
// libavformat until one picture is decoded: what the test sees of a
// simulated camera's stream.
#include <string>

struct FirstPicture {
  bool ok = false;
  std::string error;
  int width = 0;
  int height = 0;
  double meanLuma = 0;  // 0..255 over the whole picture
};

// Gives up after `seconds`.
FirstPicture ReadFirstPicture(const std::string& url, int seconds = 20);
