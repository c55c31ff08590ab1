#pragma once
// The snapshot of a simulated ONVIF camera: the scene its PTZ position
// looks at (colour bars across, brightness bands down, so both a pan and a
// tilt show), as a JPEG of the stream's size.  Any thread.
#include <string>

#include "PtzState.h"

// The JPEG bytes, or "" when the encoder is missing or fails.
std::string SnapshotJpeg(int width, int height, const PtzPosition& position);
