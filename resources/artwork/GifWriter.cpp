/*
 * Writes indexed animations as GIF89a files. WriteGif lays out the header, a 256-entry global
 * palette and a looping extension, then for each frame a control block and a full-size image.
 * Compress turns that image's indexes into LZW codes, and BitPacker packs the codes least
 * significant bit first. RampPalette and RampIndices are meant to be used as a pair with the same
 * matte and ink: index 0 is the transparent slot and 1 to 255 run from matte to ink.
 */
#include "GifWriter.h"

#include <QFile>
#include <array>

namespace {

class BitPacker {
 public:
  // Adds the new code above the bits already waiting and writes out each whole byte. At most 7
  // bits are left afterwards, so a 12-bit code plus the leftover always fits in the 32-bit buffer.
  void Put(int code, int bits) {
    buffer_ |= static_cast<uint32_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<char>(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  QByteArray Finish() {
    // Writes the last partial byte, with its unused high bits zero.
    if (count_ > 0) bytes_.push_back(static_cast<char>(buffer_ & 0xFF));
    return bytes_;
  }

 private:
  QByteArray bytes_;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

// LZW with 8-bit pixels: a code tree of (code, next pixel) → code.
QByteArray Compress(const std::vector<uint8_t>& pixels) {
  constexpr int kMinCodeSize = 8;
  constexpr int kClear = 1 << kMinCodeSize;
  // One node per code, holding the code that each next pixel leads to. 0 means no entry, which
  // works because new codes start at 258.
  std::vector<std::array<uint16_t, 256>> tree(4096);
  auto reset = [&] {
    for (auto& node : tree) node.fill(0);
  };
  reset();
  BitPacker out;
  int codeSize = kMinCodeSize + 1;
  // 256 is the clear code and 257 the end code, so the first string added gets 258.
  int maxCode = kClear + 1;
  out.Put(kClear, codeSize);
  int current = -1;
  for (uint8_t pixel : pixels) {
    if (current < 0) {
      current = pixel;
      continue;
    }
    // The string plus this pixel is already known, so the code keeps growing.
    if (tree[current][pixel]) {
      current = tree[current][pixel];
      continue;
    }
    out.Put(current, codeSize);
    tree[current][pixel] = static_cast<uint16_t>(++maxCode);
    // The width grows as soon as the next code needs another bit. For example, when code 512 is
    // handed out the width goes from 9 to 10.
    if (maxCode >= (1 << codeSize)) ++codeSize;
    // Once code 4095 is taken the table is full. A clear code goes out at the current width, and
    // both the table and the width start again.
    if (maxCode == 4095) {
      out.Put(kClear, codeSize);
      reset();
      codeSize = kMinCodeSize + 1;
      maxCode = kClear + 1;
    }
    current = pixel;
  }
  // Flushes the last string. For empty input `current` stays -1 and only the clear and end codes
  // are written.
  if (current >= 0) out.Put(current, codeSize);
  out.Put(kClear, codeSize);
  // The end code goes out at 9 bits because the clear just before it resets a decoder's width.
  out.Put(kClear + 1, kMinCodeSize + 1);
  return out.Finish();
}

// A 16-bit value, low byte first.
void Word(QByteArray& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

bool WriteGif(const QString& path, int width, int height, const std::vector<QColor>& palette,
              int transparentIndex, const std::vector<GifFrame>& frames) {
  QByteArray out("GIF89a");
  Word(out, width);
  Word(out, height);
  out.push_back(static_cast<char>(0xF7));  // global table of 256 entries
  // The background index is set to the transparent index, so disposing a frame leaves transparency
  // behind.
  out.push_back(static_cast<char>(transparentIndex));
  out.push_back('\0');
  for (int i = 0; i < 256; ++i) {
    // A palette shorter than 256 entries is padded with black.
    const QColor c = i < static_cast<int>(palette.size()) ? palette[i] : QColor(0, 0, 0);
    out.push_back(static_cast<char>(c.red()));
    out.push_back(static_cast<char>(c.green()));
    out.push_back(static_cast<char>(c.blue()));
  }
  out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const GifFrame& frame : frames) {
    out.append("\x21\xF9\x04", 3);
    out.push_back(static_cast<char>((2 << 2) | 1));  // restore to background, transparent
    Word(out, frame.delayCs);
    out.push_back(static_cast<char>(transparentIndex));
    out.push_back('\0');
    // Image descriptor: each frame covers the whole canvas at (0, 0), with no local palette.
    out.push_back(',');
    Word(out, 0);
    Word(out, 0);
    Word(out, width);
    Word(out, height);
    out.push_back('\0');
    // The LZW minimum code size, which must match kMinCodeSize in Compress.
    out.push_back(static_cast<char>(8));
    // No check is made that frame.indices holds width × height entries.
    const QByteArray data = Compress(frame.indices);
    // Data goes out in sub-blocks of at most 255 bytes, each preceded by its length. For example,
    // 600 bytes become 255, 255 and 90.
    for (int at = 0; at < data.size(); at += 255) {
      const int n = std::min<int>(255, data.size() - at);
      out.push_back(static_cast<char>(n));
      out.append(data.constData() + at, n);
    }
    // A zero-length sub-block ends the frame's data.
    out.push_back('\0');
  }
  out.push_back(';');
  QFile file(path);
  // Reports failure if the file cannot be opened or not every byte is written.
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

std::vector<QColor> RampPalette(const QColor& matte, const QColor& ink) {
  std::vector<QColor> palette(256);
  palette[0] = matte;
  for (int i = 1; i < 256; ++i) {
    // Index 1 gets t = 0 (matte), index 255 gets t = 1 (ink), and index 128 gets t = 0.5. Index 0
    // keeps the matte colour but is the transparent slot.
    const double t = (i - 1) / 254.0;
    palette[i] = QColor::fromRgbF(matte.redF() + (ink.redF() - matte.redF()) * t,
                                  matte.greenF() + (ink.greenF() - matte.greenF()) * t,
                                  matte.blueF() + (ink.blueF() - matte.blueF()) * t);
  }
  return palette;
}

std::vector<uint8_t> RampIndices(const QImage& frame, const QColor& matte, const QColor& ink) {
  // ARGB32 is unpremultiplied, so pixelColor returns the colour apart from its alpha for the
  // compositing below.
  const QImage straight = frame.convertToFormat(QImage::Format_ARGB32);
  std::vector<uint8_t> indices;
  indices.reserve(static_cast<size_t>(straight.width()) * straight.height());
  // The squared length of the matte→ink line. It is 0 when the two colours are equal, and then
  // every opaque pixel maps to index 1.
  const double span = (ink.redF() - matte.redF()) * (ink.redF() - matte.redF()) +
                      (ink.greenF() - matte.greenF()) * (ink.greenF() - matte.greenF()) +
                      (ink.blueF() - matte.blueF()) * (ink.blueF() - matte.blueF());
  for (int y = 0; y < straight.height(); ++y) {
    for (int x = 0; x < straight.width(); ++x) {
      const QColor px = straight.pixelColor(x, y);
      if (px.alpha() < 128) {
        indices.push_back(0);
        continue;
      }
      // Composite over the matte, then project onto the matte→ink line.
      const double a = px.alphaF();
      const double r = px.redF() * a + matte.redF() * (1 - a);
      const double g = px.greenF() * a + matte.greenF() * (1 - a);
      const double b = px.blueF() * a + matte.blueF() * (1 - a);
      double t = span > 0 ? ((r - matte.redF()) * (ink.redF() - matte.redF()) +
                             (g - matte.greenF()) * (ink.greenF() - matte.greenF()) +
                             (b - matte.blueF()) * (ink.blueF() - matte.blueF())) /
                                span
                          : 0;
      t = std::clamp(t, 0.0, 1.0);
      // For example, an opaque pixel halfway between matte and ink gets t = 0.5, so 1 + 127 = 128.
      // A half-transparent ink pixel composites to roughly the same spot.
      indices.push_back(static_cast<uint8_t>(1 + std::lround(t * 254)));
    }
  }
  return indices;
}
