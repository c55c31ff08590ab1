#pragma once
// Encodes one I420 picture as a baseline JPEG file at its full size.
#include <string>

#include "videolib/Picture.h"

namespace videolib {

// False (with a log line) when encoding or writing failed; a failed file is removed.
bool WriteJpeg(const Picture& picture, const std::string& path);

}  // namespace videolib
