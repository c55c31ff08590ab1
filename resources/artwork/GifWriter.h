#pragma once
// A small GIF89a writer for the generated animations: one global palette,
// one transparent index, a fixed delay per frame, looping for ever.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

struct GifFrame {
  std::vector<uint8_t> indices;  // width × height palette indexes
  int delayCs = 8;               // hundredths of a second
};

// Palette entry `transparentIndex` is never drawn.  Frames are full size and
// disposed to the background before the next one.
bool WriteGif(const QString& path, int width, int height, const std::vector<QColor>& palette,
              int transparentIndex, const std::vector<GifFrame>& frames);

// Maps an antialiased frame drawn over `matte` onto a ramp palette running
// from `matte` (index 1) to `ink` (index 255); index 0 is transparent and
// taken by pixels whose alpha is below half.  Returns the indexes.
std::vector<uint8_t> RampIndices(const QImage& frame, const QColor& matte, const QColor& ink);
std::vector<QColor> RampPalette(const QColor& matte, const QColor& ink);
