/*
 * The fixed model table, and the mapping from a cloud device type to its model code and table row.
 */
#include "cloud/CameraModels.h"

namespace {
constexpr int K = kKestroKind, P = kPallunKind;
constexpr CameraModelRow kModels[] = {
    {"000", 0, 0},   {"080", 8, K},   {"061", 8, K},   {"062", 8, K},   {"360", 8, K},   {"101", 8, K},
    {"063", 8, K},   {"091", 9, P},   {"092", 9, P},   {"111", 11, P},  {"112", 11, P},  {"113", 11, P},
    {"121", 12, P},  {"122", 12, P},  {"123", 12, P},  {"161", 16, P},  {"162", 16, P},  {"163", 16, P},
    {"168", 9, P},   {"691", 9, P},   {"211", 21, P}};
constexpr int kModelCount = static_cast<int>(sizeof kModels / sizeof kModels[0]);
static_assert(kModelCount == 21);
}  // namespace

// For example, 61 gives "61", which is padded to "061" (row 2); 168 stays "168" (row 18); 5 stays
// "5" and matches no row.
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
    // There is no break, so when codes repeat the last matching row wins.
    if (code == kModels[i].code) found = i;
  }
  return found;
}

const CameraModelRow& CameraModelAt(int index) { return kModels[index]; }
int CameraModelCount() { return kModelCount; }
