/*
 * Encodes 16-bit samples to single G.711 bytes and back. µ-law biases the magnitude and finds its
 * top bit; A-law finds the segment with SegmentOf.
 */
#include "link/G711.h"

namespace {
constexpr int kMuBias = 0x84;
constexpr int kMuClip = 32635;

int SegmentOf(int magnitude, int shiftBase) {
  int segment = 0;
  // Counts halvings of magnitude >> shiftBase while above 1, capped at 7: for 256 with base 8, v
  // starts at 1 and the segment is 0.
  for (int v = magnitude >> shiftBase; v > 1 && segment < 7; v >>= 1) ++segment;
  return segment;
}
}  // namespace

uint8_t G711EncodeMu(int16_t sample) {
  int value = sample;
  int sign = value < 0 ? 0x80 : 0;
  if (value < 0) value = -value;
  if (value > kMuClip) value = kMuClip;
  value += kMuBias;
  int exponent = 7;
  for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  int mantissa = (value >> (exponent + 3)) & 0x0f;
  // Example: sample 0 becomes 132 after the bias, with exponent 0 and mantissa 0, so the inverted
  // byte is 0xFF; decoding 0xFF gives 132 − 132 = 0.
  return uint8_t(~(sign | (exponent << 4) | mantissa));
}

int16_t G711DecodeMu(uint8_t code) {
  code = uint8_t(~code);
  int exponent = (code >> 4) & 0x07;
  int mantissa = code & 0x0f;
  int magnitude = (((mantissa << 3) + kMuBias) << exponent) - kMuBias;
  return int16_t((code & 0x80) ? -magnitude : magnitude);
}

uint8_t G711EncodeA(int16_t sample) {
  int value = sample;
  int sign = value >= 0 ? 0x80 : 0;
  if (value < 0) value = -value - 1;
  if (value > 32767) value = 32767;
  int code;
  if (value < 256) {
    code = value >> 4;
  } else {
    int segment = SegmentOf(value, 8) + 1;
    code = (segment << 4) | ((value >> (segment + 3)) & 0x0f);
  }
  return uint8_t((code | sign) ^ 0x55);
}

int16_t G711DecodeA(uint8_t code) {
  code ^= 0x55;
  int segment = (code >> 4) & 0x07;
  int magnitude = ((code & 0x0f) << 4) + 8;
  if (segment > 0) magnitude = (magnitude + 0x100) << (segment - 1);
  return int16_t((code & 0x80) ? magnitude : -magnitude);
}
