#include <cstdio>
#include <string>

#include "cloud/CameraServerTool.h"
#include "strings/StringTable.h"

namespace {
// Result code -> string id of its user text.
struct CodeText {
  int code;
  int textId;
};
constexpr CodeText kCodeTexts[] = {
    {100, 104}, {101, 105}, {102, 106}, {103, 107}, {200, 108}, {201, 109}, {202, 110},
    {203, 111}, {204, 112}, {205, 113}, {300, 114}, {301, 115}, {302, 116}, {303, 117},
    {304, 118}, {305, 119}, {306, 120}, {307, 121}, {501, 283}, {kCloudNoReply, 122},
    {kCloudUnverifiedServer, 60002}};
constexpr int kUnknownErrorText = 135;
}  // namespace

std::string MessageForCode(int code) {
  if (code == 0) return std::string();
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) return LoadText(entry.textId);
  }
  char number[16];
  std::snprintf(number, sizeof number, "%d", code);
  return LoadText(kUnknownErrorText) + ":" + number;
}
