/*
 * Maps a result code to its text for the user: a listed code gives its table entry, any other
 * non-zero code gives the unknown-error text with the number appended, and 0 gives an empty
 * string.
 */
#include <cstdio>
#include <string>

#include "cloud/CameraServerTool.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
// Result code -> string id of its user text.
struct CodeText {
  int code;
  int textId;
};
constexpr CodeText kCodeTexts[] = {
    {100, TextId::kSystemException},
    {101, TextId::kParameterError},
    {102, TextId::kVerificationTimeout},
    {103, TextId::kVerificationLinkExpired},
    {200, TextId::kEmailRegistered},
    {201, TextId::kCheckEmailToVerify},
    {202, TextId::kBlank},
    {203, TextId::kEmailNotRegistered},
    {204, TextId::kWrongAccountOrPassword},
    {205, TextId::kEmailVerified},
    {300, TextId::kCameraBound},
    {301, TextId::kCameraNotFound},
    {302, TextId::kCameraNotBound},
    {303, TextId::kSharedEmailNotRegistered},
    {304, TextId::kCameraUnbound},
    {305, TextId::kNotCameraOwner},
    {306, TextId::kCameraAlreadyShared},
    {307, TextId::kCannotShareWithSelf},
    {501, TextId::kPhoneNotRegistered},
    {kCloudNoReply, TextId::kNetworkAnomaly},
    {kCloudUnverifiedServer, TextId::kServerUnverified},
};
}  // namespace

std::string MessageForCode(int code) {
  if (code == 0) return std::string();
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) return LoadText(entry.textId);
  }
  // 16 bytes hold any int in decimal with its sign and terminator.
  char number[16];
  std::snprintf(number, sizeof number, "%d", code);
  // An unlisted code such as 999 yields the unknown-error text followed by ":999".
  return LoadText(TextId::kUnknownError) + ":" + number;
}
