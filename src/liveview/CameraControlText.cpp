/*
 * Maps a failed camera call to the text the user reads. Wrong password, no answer, refusal, and an
 * unreadable answer each get their own text. ShowCameraControlFailure logs the call through
 * DescribeCall and shows that text on the HUD for four seconds.
 */
#include "liveview/CameraControlText.h"

#include <QString>

#include "onvifcam/CameraControl.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Log.h"

namespace {
constexpr int kFailureNoticeMs = 4000;
}

std::string CameraControlFailureText(const onvif::CallResult& result) {
  using onvif::CallError;
  switch (result.error) {
    case CallError::kNone:
      return {};
    case CallError::kWrongPassword:
      return LoadText(TextId::kCameraPasswordRefused);
    case CallError::kUnreachable:
    case CallError::kTimedOut:
      return LoadText(TextId::kCameraNoAnswer);
    case CallError::kFault:
    case CallError::kHttpStatus: {
      // The no-PTZ reason gets its own text before the general refusal text.
      if (result.fault.reason == onvifcam::kNoPtzReason) return LoadText(TextId::kCameraCannotMove);
      // A fault shows the camera's reason; an HTTP status shows, for example, "HTTP 401".
      const std::string reason = result.error == CallError::kFault ? result.fault.reason
                                                                    : "HTTP " + std::to_string(result.httpStatus);
      return QString::asprintf(LoadText(TextId::kCameraRefusedWithReason).c_str(), reason.c_str()).toStdString();
    }
    case CallError::kTooLarge:
    case CallError::kBadAnswer:
      return LoadText(TextId::kCameraAnswerUnreadable);
  }
  // Reached only for an error value outside the cases above.
  return LoadText(TextId::kCameraAnswerUnreadable);
}

void ShowCameraControlFailure(const char* action, const onvif::CallResult& result) {
  // Success neither logs nor shows anything.
  if (result.ok()) return;
  WriteLog("Camera control, %s: %s", action, onvif::DescribeCall(result).c_str());
  ShowHudText(CameraControlFailureText(result), kFailureNoticeMs);
}
