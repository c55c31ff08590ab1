#pragma once
// A recording file read back the way a player would: libavformat reads every
// packet and libavcodec decodes every video packet, with errors reported.
//
// Threads: any thread; nothing shared.
#include <string>

struct FileFigures {
  bool clean = false;      // every packet read and decoded without an error, pictures came out
  int pictures = 0;
  double seconds = 0;      // first to last video time stamp
  double longestGop = 0;   // longest key-frame interval
  double longestStep = 0;  // longest step between neighbouring video time stamps: a hole inside the file
  std::string why;         // what was wrong when not clean
};

FileFigures ReadBack(const std::string& path);
