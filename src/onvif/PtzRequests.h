#pragma once
// The PTZ service's requests Ravik sends.  Pure; any thread.
#include <chrono>
#include <optional>
#include <string_view>

#include "onvif/SoapRequest.h"

namespace onvif {

// Speeds as fractions of the camera's fastest, each in [-1, 1] (values
// outside are clamped, a NaN is 0).  Pan right, tilt up and zoom in are
// positive.
struct PtzVelocity {
  double pan = 0;
  double tilt = 0;
  double zoom = 0;
};

// Moves until Stop.  With `timeout` the camera also stops by itself after
// that long, so a lost Stop never leaves it turning.
SoapRequest ContinuousMoveRequest(std::string_view profileToken, const PtzVelocity& velocity,
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// Stops pan, tilt and zoom.
SoapRequest StopRequest(std::string_view profileToken);
SoapRequest GetPresetsRequest(std::string_view profileToken);
SoapRequest GotoPresetRequest(std::string_view profileToken, std::string_view presetToken);
// Saves the current position under `name`; with a `presetToken` it
// overwrites that preset instead of making a new one.
SoapRequest SetPresetRequest(std::string_view profileToken, std::string_view name, std::string_view presetToken = {});
SoapRequest RemovePresetRequest(std::string_view profileToken, std::string_view presetToken);
SoapRequest GotoHomePositionRequest(std::string_view profileToken);

}  // namespace onvif
