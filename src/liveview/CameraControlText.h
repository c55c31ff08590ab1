#pragma once
// What the user reads when an ONVIF camera's control fails: one text per
// kind of failure, with the camera's own reason for a refusal.  The failure
// is logged here too, once, in the words of DescribeCall (no credential).
//
// Threads: user-interface thread.
#include <string>

#include "onvif/OnvifClient.h"

std::string CameraControlFailureText(const onvif::CallResult& result);
// Logs the failure and shows its text on the HUD.
void ShowCameraControlFailure(const char* action, const onvif::CallResult& result);
