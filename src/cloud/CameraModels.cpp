#include "cloud/CameraModels.h"

namespace {
constexpr CameraModelRow kModels[] = {
    {"000", 0, 0},   {"080", 8, 8},   {"061", 8, 8},   {"062", 8, 8},   {"360", 8, 8},   {"101", 8, 8},
    {"063", 8, 8},   {"091", 9, 9},   {"092", 9, 9},   {"111", 11, 9},  {"112", 11, 9},  {"113", 11, 9},
    {"121", 12, 9},  {"122", 12, 9},  {"123", 12, 9},  {"161", 16, 9},  {"162", 16, 9},  {"163", 16, 9},
    {"168", 9, 9},   {"691", 9, 9},   {"211", 21, 9}};
constexpr int kModelCount = static_cast<int>(sizeof kModels / sizeof kModels[0]);
static_assert(kModelCount == 21);
}  // namespace

std::string ModelCodeOf(int deviceType) {
  if (deviceType == 8) return "080";
  if (deviceType == 9) return "091";
  std::string text = std::to_string(deviceType);
  if (text.size() == 2) return "0" + text;
  return text;
}

int FindModelRow(const std::string& code) {
  int found = -1;
  for (int i = 0; i < kModelCount; ++i) {
    if (code == kModels[i].code) found = i;
  }
  return found;
}

const CameraModelRow& CameraModelAt(int index) { return kModels[index]; }
int CameraModelCount() { return kModelCount; }
