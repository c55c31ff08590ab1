#include "cloud/AppUpdate.h"
#include "cloud/FirmwareInfo.h"

#include <vector>

// The version texts the update service publishes: the application's
// "p0.p1.p2.p3" and the camera firmware's "p0.p1.p2_<build>".  Both pack in
// unsigned arithmetic, so absurd part values wrap like the 32-bit original
// instead of overflowing.

namespace {
std::vector<std::string> SplitAll(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator) pieces.emplace_back();
    else pieces.back() += c;
  }
  return pieces;
}

// Leading decimal digits of a part (none: 0), wrapping like the packing.
unsigned LeadingNumber(const std::string& part) {
  unsigned value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    value = value * 10u + unsigned(c - '0');
  }
  return value;
}
}  // namespace

bool PackAppVersionText(const std::string& text, int& packed) {
  const std::vector<std::string> parts = SplitAll(text, '.');
  if (parts.size() != 4) return false;
  unsigned value = 0;
  for (const std::string& part : parts) value = value * 256u + LeadingNumber(part);
  packed = static_cast<int>(value);
  return true;
}

bool PackFirmwareVersionText(const std::string& text, int& packed) {
  const std::vector<std::string> halves = SplitAll(text, '_');
  if (halves.size() != 2) return false;
  const std::vector<std::string> parts = SplitAll(halves[0], '.');
  if (parts.size() != 3) return false;
  unsigned value = 0;
  for (const std::string& part : parts) value = value * 256u + LeadingNumber(part);
  packed = static_cast<int>(value);
  return true;
}
