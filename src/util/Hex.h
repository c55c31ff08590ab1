#pragma once
// Bytes as lower-case hexadecimal text and back.
//
// Threads: pure functions; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Two lower-case digits per byte.
inline std::string HexText(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the bytes of an even number of digits to *out; false (and *out
// unchanged) for an odd count or a character that is not a digit.
inline bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* out) {
  if (text.size() % 2) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(uint8_t(hi * 16 + lo));
  }
  out->insert(out->end(), bytes.begin(), bytes.end());
  return true;
}
