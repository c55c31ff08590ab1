#pragma once
// Draws frame `index` of the simulated cameras' test pattern into a YUV 4:2:0
// picture: slowly moving colour bars, a bouncing white square and the frame
// number in large digits, so that a viewer sees at once whether the picture
// moves and which frame it shows.
#include <cstdint>

struct SimYuvPlanes {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int yStride;
  int uvStride;
  int width;
  int height;
};

void DrawSimTestPattern(const SimYuvPlanes& planes, int index, int framesInLoop);
