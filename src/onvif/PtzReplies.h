#pragma once
// The PTZ service's answers that carry values.  Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "onvif/SoapReply.h"

namespace onvif {

struct PtzPreset {
  std::string token;
  std::string name;
};

// Presets without a token are left out: they cannot be gone to or removed.
Reply<std::vector<PtzPreset>> ParsePresets(std::string_view reply);
// The token of the preset just saved; an empty one is kUnexpected.
Reply<std::string> ParseSetPreset(std::string_view reply);

}  // namespace onvif
