/*
 * Paints a moving test picture into caller-given YUV planes with chroma at half resolution in both
 * directions: scrolling colour bars, a square that goes across and back once per loop, and the
 * frame index in large digits. FillRect clips every shape to the picture, so shapes can lie partly
 * off-frame.
 */
#include "SimTestPattern.h"

#include <algorithm>
#include <cstdio>

namespace {
// 3x5 digit glyphs, one row per 3-bit value, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

struct Colour {
  uint8_t y, u, v;
};
constexpr Colour kBars[] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                            {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

void FillRect(const SimYuvPlanes& p, int x0, int y0, int w, int h, Colour c) {
  int x1 = std::min(p.width, x0 + w), y1 = std::min(p.height, y0 + h);
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  for (int y = y0; y < y1; ++y) std::fill(p.y + y * p.yStride + x0, p.y + y * p.yStride + x1, c.y);
  // Chroma covers two pixels each way, and rounding the end up lets an odd edge pixel take the
  // colour: x from 3 to 8 writes chroma columns 1 to 3.
  for (int y = y0 / 2; y < (y1 + 1) / 2; ++y) {
    std::fill(p.u + y * p.uvStride + x0 / 2, p.u + y * p.uvStride + (x1 + 1) / 2, c.u);
    std::fill(p.v + y * p.uvStride + x0 / 2, p.v + y * p.uvStride + (x1 + 1) / 2, c.v);
  }
}

void DrawNumber(const SimYuvPlanes& p, int number, int x, int y, int cell) {
  char text[12];
  // %04d pads to at least four digits, 7 printing as 0007. Each digit takes 4 cells (3 and a gap),
  // and the box adds one cell of margin on every side.
  int n = std::snprintf(text, sizeof text, "%04d", number);
  FillRect(p, x - cell, y - cell, n * 4 * cell + cell, 7 * cell, {16, 128, 128});
  for (int i = 0; i < n; ++i) {
    const uint8_t* glyph = kDigits[text[i] - '0'];
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (glyph[row] & (4 >> col))
          FillRect(p, x + (i * 4 + col) * cell, y + row * cell, cell, cell, {235, 128, 128});
  }
}
}  // namespace

void DrawSimTestPattern(const SimYuvPlanes& p, int index, int framesInLoop) {
  int barWidth = std::max(1, p.width / 8);
  // shift grows from 0 towards the full width over the loop, so the bars move one picture width
  // per loop. Nine bars cover the eight-bar width plus the one sliding in.
  int shift = (index * p.width) / std::max(1, framesInLoop);
  for (int b = 0; b < 9; ++b) {
    int x = b * barWidth - shift % barWidth;
    FillRect(p, x, 0, barWidth, p.height, kBars[(b + shift / barWidth) % 8]);
  }
  // The square runs once across and back per loop, so the loop's seam is invisible.
  int side = p.height / 6;
  int span = p.width - side;
  int phase = (index * 2 * span) / std::max(1, framesInLoop);
  // phase runs from 0 to 2*span, and past span the square comes back: span 500 and phase 600 put
  // it at 400.
  int x = phase <= span ? phase : 2 * span - phase;
  FillRect(p, x, p.height - side - side / 2, side, side, {235, 128, 128});
  DrawNumber(p, index, p.width / 20, p.height / 12, std::max(2, p.height / 40));
}
