/*
 * Builds version texts: the build's four-number version from a compile-time macro, and the packed
 * three-number firmware version in both directions. Both parsers split the text at dots and read
 * each part's leading digits.
 */
#include "util/Versions.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#ifndef RAVIK_VERSION_TEXT
#define RAVIK_VERSION_TEXT "0.0.0.0"
#endif

namespace {

// Reads digits up to the first non-digit, so "12a" gives 12 and "" gives 0; growth stops at
// INT32_MAX, which keeps the value inside int64_t.
int64_t LeadingNumber(const std::string& part) {
  int64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    if (value < INT32_MAX) value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::string> SplitAtDots(const std::string& text) {
  // Starts with one empty part, so text without dots is one part and "1..2" gives three.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '.')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

}  // namespace

std::string GetFileVersionText() {
  std::vector<std::string> parts = SplitAtDots(RAVIK_VERSION_TEXT);
  // Missing parts become empty strings, which read as 0; parts beyond four are dropped.
  parts.resize(4);
  char text[64];
  // Each field keeps its low 16 bits: 65537 prints as 1.
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(LeadingNumber(parts[0]) & 0xFFFF),
                static_cast<int>(LeadingNumber(parts[1]) & 0xFFFF),
                static_cast<int>(LeadingNumber(parts[2]) & 0xFFFF),
                static_cast<int>(LeadingNumber(parts[3]) & 0xFFFF));
  return text;
}

std::string ProgramVersionLine(const std::string& program) { return program + " " + GetFileVersionText(); }

std::string VersionToText(int packed) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", packed / 65536, packed % 65536 / 256, packed % 256);
  return text;
}

int TextToVersion(const std::string& text) {
  const std::vector<std::string> parts = SplitAtDots(text);
  if (parts.size() != 3) return 0;
  // "1.2.3" gives 65536 + 512 + 3 = 66051, which VersionToText prints as "01.02.03".
  const int64_t value =
      LeadingNumber(parts[0]) * 65536 + LeadingNumber(parts[1]) * 256 + LeadingNumber(parts[2]);
  return static_cast<int>(static_cast<uint32_t>(value));  // wraps like the 32-bit original
}

bool IsVistaSp2OrLater() { return true; }
