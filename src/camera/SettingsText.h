#pragma once
// A readable listing of a settings record, one "name: value" line per field
// the client reads, for diagnosing a camera from the command line.
#include <string>

#include "camera/CameraSettings.h"

std::string DescribeCameraSettings(const CameraSettings& settings);
